// File input and output of the command line.
#pragma once
#include <cstddef>

// A text read whole into a work buffer laid out for one kind: the text with
// its NUL at pszSource, inside the pBuffer block of cbBuffer bytes.
struct CliText {
    char *pBuffer = nullptr;
    size_t cbBuffer = 0;
    char *pszSource = nullptr;
    size_t cch = 0;
};

// Prints "quenrick: " and the message as one line on standard error.
void CliError(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The name to show for a path ("standard input"/"standard output" for "-").
const char *CliDisplayName(const char *pszPath, bool fOutput);

// Reads the file (standard input for null or "-") into a new buffer of the
// kind's size for the text read, the text placed as the kind says. A NUL
// byte in the input is refused (exit code 2), as is a text too large for
// the kind's 32-bit buffer. With fUtf8 the bytes are read as UTF-8 and
// turned into CP866 first (invalid UTF-8: exit code 1; characters CP866
// lacks are counted on standard error). Returns 0 or the exit code after
// printing the message.
int CliReadText(const char *pszPath, unsigned usKind, bool fUtf8, CliText *pText);
void CliFreeText(CliText *pText);

// Writes cch bytes (as UTF-8 from CP866 with fUtf8) to the file, standard
// output for null or "-". A file is written beside its final name and
// renamed into place when complete, so it may be the input and a failure
// leaves it as it was. Returns 0 or the exit code after printing the message.
int CliWriteText(const char *pszPath, const char *pText, size_t cch, bool fUtf8);
