// Runs the d2 tool as a child process, the way a shell does: arguments,
// standard input (a pipe or a pseudo-terminal), and its exit status, standard
// output and standard error; plus a scratch directory for its files.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace d2test {

// The program under test: D2_TOOL when set (an installed copy, say), else the
// one this build made.
inline std::string tool() {
  if (char const* p = std::getenv("D2_TOOL"); p != nullptr && *p != '\0') return p;
  return D2_TOOL;
}

struct Run {
  std::vector<std::string> args;
  std::string input;          // written to standard input, which is then closed
  bool terminal = false;      // standard input is a pseudo-terminal that never types
  bool unprivileged = false;  // as the user nobody, for tests of permissions under root
  std::string output;         // standard output goes to this file instead of a pipe
};

struct Result {
  int status = -1;  // the exit status, or 128 + the signal that ended the process
  std::string out;
  std::string err;
};

// The user whom permissions bind even when the tests run as root.
inline constexpr uid_t kNobody = 65534;

inline Result run(Run const& r) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  int terminal = -1;
  std::string slave;
  if (r.terminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
      throw std::runtime_error("pseudo-terminal");
    slave = ptsname(terminal);
  }
  std::vector<char*> argv;
  std::string const path = tool();
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::string const& a : r.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t const pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    int stdinFd = in[0];
    if (r.terminal) stdinFd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    int stdoutFd = out[1];
    if (!r.output.empty()) stdoutFd = open(r.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (stdinFd < 0 || stdoutFd < 0) _exit(126);
    dup2(stdinFd, 0);
    dup2(stdoutFd, 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (r.unprivileged && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Feed standard input and drain both outputs together, so that no pipe
  // fills up; a child still running after the deadline is killed.
  Result result;
  std::size_t written = 0;
  int inFd = in[1];
  if (r.input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  signal(SIGPIPE, SIG_IGN);
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int outFd = out[0], errFd = err[0];
  while (outFd >= 0 || errFd >= 0) {
    std::vector<pollfd> fds;
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
    if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "d2 did not finish in time";
      break;
    }
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    for (pollfd const& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == inFd) {
        ssize_t const n = write(inFd, r.input.data() + written, r.input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN) written = r.input.size();  // the child stopped reading
        if (written == r.input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t const n = read(p.fd, buf, sizeof buf);
      std::string& to = p.fd == outFd ? result.out : result.err;
      if (n > 0) {
        to.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(p.fd);
        (p.fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (terminal >= 0) close(terminal);  // open until the end: a terminal that never types
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

inline Result run(std::vector<std::string> args, std::string input = {}) {
  Run r;
  r.args = std::move(args);
  r.input = std::move(input);
  return run(r);
}

// Each line of the text as a JSON value; a line that is not JSON fails.
inline std::vector<nlohmann::json> json_lines(std::string const& text) {
  std::vector<nlohmann::json> out;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) {
    try {
      out.push_back(nlohmann::json::parse(line));
    } catch (nlohmann::json::parse_error const& e) {
      ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ')';
    }
  }
  return out;
}

// A fresh directory under /tmp, so that the user nobody can reach it, removed
// with everything in it at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "d2-tool-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);
  }
  Scratch(Scratch const&) = delete;
  Scratch& operator=(Scratch const&) = delete;
  ~Scratch() {
    std::error_code ec;
    for (auto const& e : std::filesystem::recursive_directory_iterator(dir_, ec))
      if (e.is_directory()) chmod(e.path().c_str(), 0755);
    chmod(dir_.c_str(), 0755);
    std::filesystem::remove_all(dir_, ec);
  }

  std::string path(std::string const& name) const { return dir_ + "/" + name; }
  std::string const& dir() const noexcept { return dir_; }

  std::string write(std::string const& name, std::string const& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  std::string read(std::string const& name) const {
    std::ifstream is(path(name), std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
  }
  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto const& e : std::filesystem::directory_iterator(dir_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string dir_;
};

}  // namespace d2test
