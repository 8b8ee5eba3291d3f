/* Runs a program and prints its memory as it exits, when everything it
 * touched is still mapped, on standard error: the resident set and the
 * private dirty memory (the Rss and Private_Dirty lines of
 * /proc/PID/smaps_rollup, in KiB). The resident set is mostly the program
 * file's clean pages, which every run on the machine shares; the private
 * dirty pages are what each run costs on its own. (A program file just
 * written is dirty in the page cache until it is written back: sync first.)
 * The maximum that wait4() reports varies by over 100 KiB between identical
 * runs; this does not. The program is traced only for the
 * exit stop: no breakpoint is set and none of its pages is written. Its own
 * exit status is this one's. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

/* Fills `resident` and `private_dirty`; false when either is missing. */
static int ReadMemory(pid_t pid, long* resident, long* private_dirty) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) return 0;
  char line[256];
  *resident = *private_dirty = -1;
  while (fgets(line, sizeof line, file) != NULL) {
    sscanf(line, "Rss: %ld kB", resident);
    sscanf(line, "Private_Dirty: %ld kB", private_dirty);
  }
  fclose(file);
  return *resident >= 0 && *private_dirty >= 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: memory_at_exit PROGRAM [ARGUMENT...]\n");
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
  long private_kib = -1;
  for (;;) {
    int status;
    if (waitpid(pid, &status, 0) < 0) return perror("waitpid"), 2;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (kib < 0) return fprintf(stderr, "memory_at_exit: no exit stop\n"), 2;
      fprintf(stderr, "%ld %ld\n", kib, private_kib);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int deliver = 0;
    if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
      if (!ReadMemory(pid, &kib, &private_kib)) kib = -1;
    } else if (WSTOPSIG(status) == SIGTRAP && kib < 0) {
      /* The stop after execv: from now on, stop once more at the exit. */
      ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)PTRACE_O_TRACEEXIT);
    } else {
      deliver = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, NULL, (void*)(long)deliver);
  }
}
