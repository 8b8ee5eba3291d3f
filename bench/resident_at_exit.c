/* Runs a program and prints its resident memory (the Rss line of
 * /proc/PID/smaps_rollup, in KiB) on standard error as it exits, when everything it touched is
 * still mapped. The maximum that wait4() reports varies by over 100 KiB
 * between identical runs; this does not. The program is traced only for the
 * exit stop: no breakpoint is set and none of its pages is written. Its own
 * exit status is this one's. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static long ResidentKib(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, file) != NULL) {
    if (sscanf(line, "Rss: %ld kB", &kib) == 1) break;
  }
  fclose(file);
  return kib;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: resident_at_exit PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) return perror("fork"), 2;
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  long kib = -1;
  for (;;) {
    int status;
    if (waitpid(pid, &status, 0) < 0) return perror("waitpid"), 2;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (kib < 0) return fprintf(stderr, "resident_at_exit: no exit stop\n"), 2;
      fprintf(stderr, "%ld\n", kib);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int deliver = 0;
    if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
      kib = ResidentKib(pid);
    } else if (WSTOPSIG(status) == SIGTRAP && kib < 0) {
      /* The stop after execv: from now on, stop once more at the exit. */
      ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)PTRACE_O_TRACEEXIT);
    } else {
      deliver = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, NULL, (void*)(long)deliver);
  }
}
