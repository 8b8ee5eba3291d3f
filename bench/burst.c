/* Starts COUNT runs of PROGRAM together, as callers on as many lines of a
 * board do, and prints on standard output the time from their start to the
 * end of the last (the total) and the median of each run's time from the
 * start to its end, in microseconds. The runs are forked first and wait on a
 * pipe; closing it starts them all at once. Their output goes to /dev/null.
 * Exits 1 when a run failed. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long Microseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

static int Ascending(const void* a, const void* b) {
  long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  int count = argc == 3 ? atoi(argv[1]) : 0;
  if (count < 1 || count > 4096) {
    fprintf(stderr, "usage: burst COUNT PROGRAM\n");
    return 2;
  }
  int gate[2];
  if (pipe(gate) != 0) return perror("pipe"), 2;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid < 0) return perror("fork"), 2;
    if (pid == 0) {
      close(gate[1]);
      char byte;
      if (read(gate[0], &byte, 1) != 0) _exit(127);  /* the end of the pipe is the start */
      close(gate[0]);
      int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 1) < 0) _exit(127);
      close(null);
      execl(argv[2], argv[2], (char*)NULL);
      _exit(127);
    }
  }
  close(gate[0]);
  long long* took = malloc(sizeof *took * (size_t)count);
  if (took == NULL) return 2;
  long long start = Microseconds();
  close(gate[1]);
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    int status;
    if (wait(&status) < 0) return perror("wait"), 2;
    took[i] = Microseconds() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  qsort(took, (size_t)count, sizeof *took, Ascending);
  long long median = count % 2 ? took[count / 2] : (took[count / 2 - 1] + took[count / 2]) / 2;
  printf("%lld %lld\n", took[count - 1], median);
  return failed;
}
