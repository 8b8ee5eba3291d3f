#include "support/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace vella::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::to_string(errno));
}

// Everything the child needs, built before fork so the child only calls
// async-signal-safe functions.
class ChildPlan {
 public:
  ChildPlan(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, bool clean_env, const std::string& cwd)
      : cwd_(cwd) {
    arg_storage_.push_back(program.empty() ? VELLA_BINARY : program);
    arg_storage_.insert(arg_storage_.end(), args.begin(), args.end());
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (clean_env && name_of(entry) != "PATH") continue;
      env_storage_.push_back(entry);
    }
    for (const std::string& entry : env) {
      std::erase_if(env_storage_,
                    [&](const std::string& old) { return name_of(old) == name_of(entry); });
      env_storage_.push_back(entry);
    }
    for (std::string& a : arg_storage_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (std::string& e : env_storage_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }

  // In the child: never returns.
  [[noreturn]] void Exec() {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever the test runner does
    // A run ended by SIGQUIT leaves no core file in the test's directory.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) _exit(126);
    execve(argv_[0], argv_.data(), envp_.data());
    _exit(127);
  }

  const std::string& cwd() const { return cwd_; }
  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::string cwd_;
  std::vector<std::string> arg_storage_;
  std::vector<std::string> env_storage_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// In the child, as the session leader on the terminal: what a shell with job
// control does for a foreground job, then waits for it and ends as it ended.
// Reports the job's process id through `report`. Never returns.
[[noreturn]] void RunAsJob(ChildPlan& plan, int report) {
  signal(SIGTTOU, SIG_IGN);  // tcsetpgrp from outside the foreground
  signal(SIGHUP, SIG_IGN);   // a hangup is the job's business alone
  pid_t job = fork();
  if (job < 0) _exit(124);
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, getpid());
    signal(SIGTTOU, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    close(report);
    plan.Exec();
  }
  setpgid(job, job);
  tcsetpgrp(0, job);
  if (write(report, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(124);
  close(report);
  int status = 0;
  while (waitpid(job, &status, 0) < 0) {
    if (errno != EINTR) _exit(124);
  }
  if (WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
  _exit(WEXITSTATUS(status));
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

milliseconds Remaining(Clock::time_point deadline) {
  return std::max(milliseconds(0),
                  std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

}  // namespace

PtySession::PtySession(SessionOptions options)
    : oracle_(options.rows, options.columns, options.term) {
  options.env.insert(options.env.begin(), "TERM=" + options.term);
  ChildPlan plan(options.program, options.args, options.env, options.clean_env, options.cwd);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw SystemError("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  tcgetattr(master_, &initial_mode_);
  if (const char* name = ptsname(master_)) slave_name_ = name;
  int report[2] = {-1, -1};
  if (options.job_control && pipe2(report, O_CLOEXEC) != 0) throw SystemError("pipe");
  pid_ = fork();
  if (pid_ < 0) throw SystemError("fork");
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(125);
    if (options.job_control) {
      close(report[0]);
      RunAsJob(plan, report[1]);
    }
    plan.Exec();
  }
  close(slave);
  program_ = pid_;
  if (options.job_control) {
    close(report[1]);
    pid_t job = -1;
    ssize_t n;
    do {
      n = read(report[0], &job, sizeof job);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n != static_cast<ssize_t>(sizeof job)) throw SystemError("starting the job");
    program_ = job;
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0 && exit_status_ == -1) {
    if (program_ != pid_) kill(program_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Reap(bool block) {
  if (pid_ <= 0 || exit_status_ != -1) return;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == pid_) exit_status_ = StatusOf(status);
}

bool PtySession::ReadSome(milliseconds wait) {
  if (output_ended_) return false;
  pollfd p{master_, POLLIN, 0};
  int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return true;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      std::string_view bytes(buffer, static_cast<size_t>(n));
      raw_.append(bytes);
      oracle_.Feed(bytes);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    output_ended_ = true;  // EIO: every holder of the terminal has closed it
    return false;
  }
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) throw SystemError("write to the terminal");
      ReadSome(milliseconds(10));  // let the child take what is waiting
      continue;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtySession::WaitForText(int row, int column, std::string_view utf8, milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (oracle_.TextFrom(row, column).starts_with(utf8)) return true;
    if (output_ended_ || Clock::now() >= deadline) return false;
    ReadSome(std::min(Remaining(deadline), milliseconds(50)));
  }
}

bool PtySession::WaitForExit(milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    Reap(false);
    if (exit_status_ != -1 && output_ended_) return true;
    if (Clock::now() >= deadline) return false;
    if (output_ended_) {
      usleep(1000);
    } else {
      ReadSome(std::min(Remaining(deadline), milliseconds(20)));
    }
  }
}

void PtySession::Pump(milliseconds duration) {
  Clock::time_point deadline = Clock::now() + duration;
  while (!output_ended_ && Clock::now() < deadline) ReadSome(Remaining(deadline));
}

termios PtySession::Mode() const {
  termios mode{};
  if (master_ < 0 || tcgetattr(master_, &mode) != 0) throw SystemError("tcgetattr");
  return mode;
}

void PtySession::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  output_ended_ = true;
}

void PtySession::Signal(int sig) {
  if (program_ > 0 && exit_status_ == -1) kill(program_, sig);
}

bool PtySession::Stopped() const {
  if (exit_status_ != -1) return false;
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (name) S ...": the state follows the name's closing parenthesis.
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

bool PtySession::WaitUntilStopped(milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (Stopped()) return true;
    if (Clock::now() >= deadline) return false;
    ReadSome(std::min(Remaining(deadline), milliseconds(5)));
  }
}

void PtySession::WriteAsAnotherProgram(std::string_view bytes) {
  int fd = open(slave_name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw SystemError("open " + slave_name_);
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      throw SystemError("write " + slave_name_);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  close(fd);
}

void PtySession::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) throw SystemError("TIOCSWINSZ");
}

void RunAsUser(PlainRunOptions& options, uid_t user, const std::string& program,
               const std::vector<std::string>& tracer) {
  options.program = "/bin/sh";
  options.args = {"-c", "umask 022; exec \"$@\"", "sh"};
  options.args.insert(options.args.end(), tracer.begin(), tracer.end());
  if (!tracer.empty()) options.env.push_back("ASAN_OPTIONS=detect_leaks=0");  // not under ptrace
  if (user != 0) {
    std::string id = std::to_string(user);
    options.args.insert(options.args.end(),
                        {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
  }
  options.args.push_back(program);
}

PlainRun RunWithoutTerminal(const PlainRunOptions& options, milliseconds timeout) {
  ChildPlan plan(options.program, options.args, options.env, options.clean_env, options.cwd);
  // Standard input is filled before the child starts, so it never blocks us.
  int input_fd = -1;
  int out_fd[2] = {-1, -1};
  int err_fd[2] = {-1, -1};
  if (pipe2(err_fd, O_CLOEXEC) != 0) throw SystemError("pipe");
  if (options.use_files) {
    input_fd = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    out_fd[1] = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (input_fd < 0 || out_fd[1] < 0) throw SystemError("O_TMPFILE");
    if (write(input_fd, options.input.data(), options.input.size()) !=
        static_cast<ssize_t>(options.input.size()))
      throw SystemError("write input");
    lseek(input_fd, 0, SEEK_SET);
  } else {
    int in_fd[2];
    if (pipe2(in_fd, O_CLOEXEC) != 0 || pipe2(out_fd, O_CLOEXEC) != 0) throw SystemError("pipe");
    if (options.input.size() > 65536) throw std::runtime_error("input too long for a pipe");
    if (!options.input.empty() && write(in_fd[1], options.input.data(), options.input.size()) !=
                                      static_cast<ssize_t>(options.input.size()))
      throw SystemError("write input");
    close(in_fd[1]);
    input_fd = in_fd[0];
    if (options.output_closed) {
      close(out_fd[0]);
      out_fd[0] = -1;
    }
  }
  pid_t pid = fork();
  if (pid < 0) throw SystemError("fork");
  if (pid == 0) {
    setsid();  // no controlling terminal either
    dup2(input_fd, 0);
    dup2(out_fd[1], 1);
    dup2(err_fd[1], 2);
    plan.Exec();
  }
  close(input_fd);
  close(err_fd[1]);
  if (!options.use_files) close(out_fd[1]);

  PlainRun run;
  Clock::time_point deadline = Clock::now() + timeout;
  std::vector<pollfd> open_fds = {{err_fd[0], POLLIN, 0}};
  std::vector<std::string*> sinks = {&run.errors};
  if (out_fd[0] >= 0 && !options.use_files) {
    open_fds.push_back({out_fd[0], POLLIN, 0});
    sinks.push_back(&run.output);
  }
  bool killed = false;
  while (!open_fds.empty()) {
    if (Clock::now() >= deadline && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    int ready = poll(open_fds.data(), open_fds.size(), 50);
    if (ready <= 0) continue;
    for (size_t i = open_fds.size(); i-- > 0;) {
      if (open_fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(open_fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(open_fds[i].fd);
        open_fds.erase(open_fds.begin() + static_cast<long>(i));
        sinks.erase(sinks.begin() + static_cast<long>(i));
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit_status = StatusOf(status);
  if (options.use_files) {
    char buffer[4096];
    ssize_t n;
    off_t offset = 0;
    while ((n = pread(out_fd[1], buffer, sizeof buffer, offset)) > 0) {
      run.output.append(buffer, static_cast<size_t>(n));
      offset += n;
    }
    close(out_fd[1]);
  }
  return run;
}

pid_t StartWithoutTerminal(const PlainRunOptions& options, const std::string& output) {
  ChildPlan plan(options.program, options.args, options.env, options.clean_env, options.cwd);
  int input_fd = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (input_fd < 0) throw SystemError("O_TMPFILE");
  if (write(input_fd, options.input.data(), options.input.size()) !=
      static_cast<ssize_t>(options.input.size()))
    throw SystemError("write input");
  lseek(input_fd, 0, SEEK_SET);
  int output_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output_fd < 0) throw SystemError("open " + output);
  pid_t pid = fork();
  if (pid < 0) throw SystemError("fork");
  if (pid == 0) {
    setsid();
    dup2(input_fd, 0);
    dup2(output_fd, 1);
    plan.Exec();
  }
  close(input_fd);
  close(output_fd);
  return pid;
}

pid_t SpawnWithoutTerminal(const PlainRunOptions& options, const std::string& output,
                           const std::string& input) {
  ChildPlan plan(options.program, options.args, options.env, options.clean_env, options.cwd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!plan.cwd().empty()) posix_spawn_file_actions_addchdir_np(&actions, plan.cwd().c_str());
  pid_t pid;
  int spawned = posix_spawn(&pid, plan.argv()[0], &actions, nullptr, plan.argv(), plan.envp());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    errno = spawned;
    throw SystemError("posix_spawn " + std::string(plan.argv()[0]));
  }
  return pid;
}

int WaitForRun(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusOf(status);
}

}  // namespace vella::testing
