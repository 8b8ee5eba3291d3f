/* The least a counted run can do with the guarantees it keeps: the same
 * system calls and the same bytes on the screen, and nothing else. The
 * signals that would end it are held back while it counts and looked at
 * after; both ends are asked whether they are terminals; the record is opened
 * without blocking (a FIFO would block the open), checked to be a regular
 * file, made blocking again and locked, waiting in the kernel when the lock
 * is held elsewhere; the count is put on disk before the screen is written.
 * The benchmark measures the program against it. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

int main(void) {
  static const char screen[] = "\033[0;37;40m\033[2J\033[0;96;40m\033[1;1H";
  static const int held[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCONT, SIGTSTP, SIGWINCH};
  sigset_t hold;
  sigemptyset(&hold);
  for (unsigned i = 0; i < sizeof held / sizeof held[0]; ++i) sigaddset(&hold, held[i]);
  sigset_t started_with;
  if (sigprocmask(SIG_BLOCK, &hold, &started_with) != 0) return 1;
  int keyboard = isatty(0);
  int terminal = isatty(1);
  (void)keyboard;
  (void)terminal;

  int fd = open("VELLA-M.dat", O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT)
    fd = open("VELLA-M.dat", O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
  if (fcntl(fd, F_SETFL, O_RDWR) != 0) return 1;
  /* Record 1, locked as the program locks it, until the close lets it go. */
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 0, .l_len = 496};
  if (fcntl(fd, F_SETLK, &lock) != 0) {
    if (errno != EACCES && errno != EAGAIN) return 1;
    if (fcntl(fd, F_SETLKW, &lock) != 0) return 1;
  }
  unsigned char record[496] = {0};
  if (pread(fd, record, sizeof record, 0) < 0) return 1;
  uint32_t calls = record[128] | record[129] << 8 | record[130] << 16 | (uint32_t)record[131] << 24;
  calls += 1;
  for (int i = 0; i < 4; ++i) record[128 + i] = (unsigned char)(calls >> (8 * i));
  if (pwrite(fd, record, sizeof record, 0) != sizeof record) return 1;
  if (fsync(fd) != 0) return 1;
  if (close(fd) != 0) return 1;
  if (write(1, screen, sizeof screen - 1) != sizeof screen - 1) return 1;

  /* A termination that came meanwhile ends the run now, by its signal. */
  sigset_t pending;
  if (sigpending(&pending) != 0) return 1;
  for (unsigned i = 0; i < sizeof held / sizeof held[0]; ++i) {
    int s = held[i];
    if ((s == SIGHUP || s == SIGINT || s == SIGQUIT || s == SIGTERM) &&
        sigismember(&pending, s) == 1 && sigismember(&started_with, s) == 0) {
      sigprocmask(SIG_SETMASK, &started_with, NULL);
      return 1;
    }
  }
  return 0;
}
