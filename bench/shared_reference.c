/* The counted call on a record that other machines share, and nothing
 * else, keeping the guarantees a counted run keeps there: what the tests of
 * a board on several machines time the program against. Counts one call in
 * VELLA-M.dat in the working directory (the count at byte 128, as the
 * program's record keeps it): F_SETLK first; when the lock is busy, a place
 * among this machine's few waiters at the server (the same queue file and
 * places as the program's first row, PLACES of them: 2), then F_SETLKW; this
 * machine's cached pages of the record dropped, read, +1, write, fsync,
 * close. Exits 1 when a call failed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static struct flock Range(short type, off_t start, off_t length) {
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

int main(void) {
  const char* places_text = getenv("PLACES");
  int places = places_text != NULL ? atoi(places_text) : 2;
  int fd = open("VELLA-M.dat", O_RDWR | O_CLOEXEC);
  if (fd < 0) return perror("VELLA-M.dat"), 1;
  struct flock record = Range(F_WRLCK, 0, 496);
  if (fcntl(fd, F_SETLK, &record) != 0) {
    struct stat status;
    if (fstat(fd, &status) != 0) return perror("fstat"), 1;
    char queue_path[128];
    snprintf(queue_path, sizeof queue_path, "/run/lock/vellamorinth-%u-%llx-%llx.queue",
             (unsigned)geteuid(), (unsigned long long)status.st_dev,
             (unsigned long long)status.st_ino);
    int queue = open(queue_path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (queue < 0) return perror(queue_path), 1;
    int place = 0;
    for (; place < places; ++place) {
      struct flock lock = Range(F_WRLCK, place, 1);
      if (fcntl(queue, F_SETLK, &lock) == 0) break;
    }
    if (place == places) {
      struct flock lock = Range(F_WRLCK, getpid() % places, 1);
      if (fcntl(queue, F_SETLKW, &lock) != 0) return perror("queue"), 1;
    }
    if (fcntl(fd, F_SETLKW, &record) != 0) return perror("lock"), 1;
    close(queue);
  }
  posix_fadvise(fd, 0, 496, POSIX_FADV_DONTNEED);
  unsigned char bytes[496];
  if (pread(fd, bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes) return perror("read"), 1;
  int32_t count;
  memcpy(&count, bytes + 128, sizeof count);
  ++count;
  memcpy(bytes + 128, &count, sizeof count);
  if (pwrite(fd, bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes) return perror("write"), 1;
  if (fsync(fd) != 0) return perror("fsync"), 1;
  if (close(fd) != 0) return perror("close"), 1;
  return 0;
}
