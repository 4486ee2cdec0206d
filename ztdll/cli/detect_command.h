// The detector's command-line forms, each returning the exit code.
#pragma once

int DetectFileCommand(int argc, char **argv);  // ?D INPUT OUTPUT: what follows "?D"
// --detect [--verbose] [--charset] [FILE...]: the files after the options;
// none is standard input. fCharset prints names iconv accepts.
int DetectListCommand(bool fVerbose, bool fCharset, int cFiles, char **ppszFiles);
