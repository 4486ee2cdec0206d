// A small program for the session tests.
//   session_child exit N            ends with exit code N
//   session_child args FILE ARG...  writes each ARG and a newline to FILE
//   session_child stdin FILE        writes what standard input holds to FILE
//   session_child hang              waits until it is signalled
//   session_child stubborn FILE     ignores TERM, writes its pid to FILE, and waits
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  if (argc >= 3 && strcmp(argv[1], "exit") == 0) return atoi(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "args") == 0) {
    FILE *f = fopen(argv[2], "w");
    if (f == nullptr) return 2;
    for (int i = 3; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
    fclose(f);
    return 0;
  }
  if (argc >= 3 && strcmp(argv[1], "stdin") == 0) {
    FILE *f = fopen(argv[2], "w");
    if (f == nullptr) return 2;
    int c;
    while ((c = getchar()) != EOF) fputc(c, f);
    fclose(f);
    return 0;
  }
  if (argc >= 3 && strcmp(argv[1], "stubborn") == 0) {
    signal(SIGTERM, SIG_IGN);
    FILE *f = fopen(argv[2], "w");
    if (f != nullptr) {
      fprintf(f, "%d\n", static_cast<int>(getpid()));
      fclose(f);
    }
  }
  if (argc >= 2 && (strcmp(argv[1], "hang") == 0 || strcmp(argv[1], "stubborn") == 0)) {
    for (;;) pause();
  }
  return 99;
}
