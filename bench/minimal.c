/* The least a counted run can do: the same system calls and the same bytes on
 * the screen, with nothing else. The benchmark measures the program against
 * it. */
#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

int main(void) {
  static const char screen[] = "\033[0;37;40m\033[2J\033[0;96;40m\033[1;1H";
  unsigned char record[496] = {0};
  int fd = open("VELLA-M.dat", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return 1;
  /* Record 1, locked as the program locks it, until the close lets it go. */
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 0, .l_len = 496};
  if (fcntl(fd, F_SETLKW, &lock) != 0) return 1;
  if (pread(fd, record, sizeof record, 0) < 0) return 1;
  uint32_t calls = record[128] | record[129] << 8 | record[130] << 16 | (uint32_t)record[131] << 24;
  calls += 1;
  for (int i = 0; i < 4; ++i) record[128 + i] = (unsigned char)(calls >> (8 * i));
  if (pwrite(fd, record, sizeof record, 0) != sizeof record) return 1;
  if (fsync(fd) != 0) return 1;
  if (close(fd) != 0) return 1;
  return write(1, screen, sizeof screen - 1) == sizeof screen - 1 ? 0 : 1;
}
