// A CUPS scheduler of a test's own: its configuration, spool, socket and a loopback port chosen
// free in a private folder, with raw queues whose devices are files; and what it holds of a
// queue's jobs.
#pragma once
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <cups/cups.h>

#include "tests/support/test_env.h"

namespace qmtest {

inline std::string CupsShell(const std::string& command) { return CommandOutput(command); }

inline std::string FindCupsd() {
  for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd", "/sbin/cupsd"})
    if (::access(path, X_OK) == 0) return path;
  const std::string found = CupsShell("command -v cupsd");
  return found.empty() ? std::string() : found.substr(0, found.find('\n'));
}

// A scheduler of the test's own, stopped by its process id when the test ends.
class TPrivateCupsd {
 public:
  explicit TPrivateCupsd(const std::string& cupsd) {
    Dir_ = MakeTempSubdir("cupsd");
    for (const char* sub : {"/conf", "/spool", "/tmp", "/cache", "/state", "/log", "/out"})
      ::mkdir((Dir_ + sub).c_str(), 0755);
    // The device file is written by the scheduler's own user.
    ::chmod((Dir_ + "/out").c_str(), 0777);
    Socket_ = Dir_ + "/cups.sock";
    const int port = FreeLoopbackPort();
    std::ofstream(Dir_ + "/conf/cupsd.conf")
        << "Listen " << Socket_ << "\nListen 127.0.0.1:" << port
        << "\nLogLevel info\nBrowsing No\nWebInterface No\nPreserveJobFiles Yes\nMaxJobs 0\n"
           "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n";
    std::ofstream(Dir_ + "/conf/cups-files.conf")
        << "FileDevice Yes\nServerRoot " << Dir_ << "/conf\nRequestRoot " << Spool() << "\nTempDir " << Dir_
        << "/tmp\nCacheDir " << Dir_ << "/cache\nStateDir " << Dir_ << "/state\nErrorLog " << Dir_
        << "/log/error_log\nAccessLog " << Dir_ << "/log/access_log\nPageLog " << Dir_ << "/log/page_log\n";
    const std::string conf = Dir_ + "/conf/cupsd.conf", files = Dir_ + "/conf/cups-files.conf";
    Pid_ = ::fork();
    if (Pid_ == 0) {
      // The scheduler ends with the test, however the test ends.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 600 && Pid_ > 0 && !CanConnect(Socket_); ++i) {
      int status = 0;
      if (::waitpid(Pid_, &status, WNOHANG) == Pid_) {
        Pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::setenv("CUPS_SERVER", Socket_.c_str(), 1);
    cupsSetServer(Socket_.c_str());
    // A scheduler that stops answering would hold the test at a read: past the bound it is
    // killed, which ends every wait on it with an error.
    if (Pid_ > 0)
      Watchdog_ = std::thread([this, pid = Pid_] {
        std::unique_lock lock(Mutex_);
        if (!Done_.wait_for(lock, std::chrono::seconds(300), [this] { return Ending_; })) ::kill(pid, SIGKILL);
      });
  }
  ~TPrivateCupsd() {
    cupsSetServer(nullptr);
    ::unsetenv("CUPS_SERVER");
    EndWatchdog();
    if (Pid_ <= 0) return;
    ::kill(Pid_, SIGCONT);
    ::kill(Pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(Pid_, nullptr, WNOHANG) == Pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(Pid_, SIGKILL);
    ::waitpid(Pid_, nullptr, 0);
  }
  TPrivateCupsd(const TPrivateCupsd&) = delete;
  TPrivateCupsd& operator=(const TPrivateCupsd&) = delete;

  // The scheduler held still (its queues take nothing and answer nothing) and let go again.
  void Pause() const {
    if (Pid_ > 0) ::kill(Pid_, SIGSTOP);
  }
  void Resume() const {
    if (Pid_ > 0) ::kill(Pid_, SIGCONT);
  }
  // The scheduler gone at once, as when it crashes; its queues stay in its configuration.
  void Kill() {
    if (Pid_ <= 0) return;
    EndWatchdog();
    ::kill(Pid_, SIGKILL);
    ::waitpid(Pid_, nullptr, 0);
    Pid_ = -1;
  }

  bool Running() const { return Pid_ > 0 && CanConnect(Socket_); }
  std::string Log() const { return CupsShell("tail -n 30 '" + Dir_ + "/log/error_log'"); }
  std::string Spool() const { return Dir_ + "/spool"; }
  // A CUPS administration command against this scheduler; its output.
  std::string Admin(const std::string& command) const {
    return CupsShell("CUPS_SERVER='" + Socket_ + "' timeout 60 " + command + " 2>&1");
  }
  // A raw queue writing into a file of the private folder.
  bool AddQueue(const std::string& name) const {
    Admin("lpadmin -p " + name + " -v file://" + Dir_ + "/out/" + name + " -E");
    return Admin("lpstat -p " + name).find("enabled") != std::string::npos;
  }
  // A queue with a driver description of its own: Letter and A4 paper, two-sided printing, three
  // qualities and colour; it takes our PDF as it is.
  bool AddDriverQueue(const std::string& name) const {
    const std::string ppd = Dir_ + "/" + name + ".ppd";
    std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n"
        "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"Test Printer\"\n"
        "*ShortNickName: \"Test Printer\"\n*NickName: \"Test Printer\"\n*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n"
        "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
        "*cupsFilter: \"application/pdf 0 -\"\n"
        "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
        "*PageSize Letter/US Letter: \"\"\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
        "*PageRegion Letter/US Letter: \"\"\n*PageRegion A4/A4: \"\"\n*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: A4\n*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
        "*ImageableArea A4/A4: \"18 36 577 806\"\n*DefaultPaperDimension: A4\n"
        "*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n"
        "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 10 AnySetup *Duplex\n*DefaultDuplex: None\n"
        "*Duplex None/Off: \"\"\n*Duplex DuplexNoTumble/Long Edge: \"\"\n*Duplex DuplexTumble/Short Edge: \"\"\n"
        "*CloseUI: *Duplex\n"
        "*OpenUI *cupsPrintQuality/Print Quality: PickOne\n*OrderDependency: 10 AnySetup *cupsPrintQuality\n"
        "*DefaultcupsPrintQuality: Normal\n*cupsPrintQuality Draft/Draft: \"\"\n"
        "*cupsPrintQuality Normal/Normal: \"\"\n*cupsPrintQuality High/High: \"\"\n*CloseUI: *cupsPrintQuality\n"
        "*OpenUI *ColorModel/Color Mode: PickOne\n*OrderDependency: 10 AnySetup *ColorModel\n"
        "*DefaultColorModel: RGB\n*ColorModel Gray/Grayscale: \"\"\n*ColorModel RGB/Color: \"\"\n"
        "*CloseUI: *ColorModel\n*DefaultFont: Courier\n*Font Courier: Standard \"(001.004)\" Standard ROM\n";
    Admin("lpadmin -p " + name + " -v file://" + Dir_ + "/out/" + name + " -P " + ppd + " -E");
    return Admin("lpstat -p " + name).find("enabled") != std::string::npos;
  }
  // The document of a job, as the scheduler spooled it.
  std::string SpooledFile(int job) const {
    char name[32];
    std::snprintf(name, sizeof name, "/d%05d-001", job);
    return Spool() + name;
  }

 private:
  void EndWatchdog() {
    if (!Watchdog_.joinable()) return;
    {
      std::lock_guard lock(Mutex_);
      Ending_ = true;
    }
    Done_.notify_all();
    Watchdog_.join();
  }
  static int FreeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
      port = ntohs(a.sin_port);
    ::close(s);
    return port;
  }

  static bool CanConnect(const std::string& socketPath) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socketPath.c_str());
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  std::string Dir_, Socket_;
  pid_t Pid_ = -1;
  std::thread Watchdog_;
  std::mutex Mutex_;
  std::condition_variable Done_;
  bool Ending_ = false;
};

struct TJobSeen {
  int Id = 0;
  ipp_jstate_t State = IPP_JSTATE_PENDING;
  std::string Title;
};

inline std::vector<TJobSeen> Jobs(const std::string& queue) {
  cups_job_t* list = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<TJobSeen> jobs;
  for (int i = 0; i < count; ++i) jobs.push_back({list[i].id, list[i].state, list[i].title ? list[i].title : ""});
  cupsFreeJobs(count, list);
  return jobs;
}

// A job's attribute as text (a number in decimal), from the scheduler.
inline std::string JobAttribute(int job, const char* name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[256];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ipp_t* reply = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::string value;
  if (ipp_attribute_t* a = reply ? ippFindAttribute(reply, name, IPP_TAG_ZERO) : nullptr) {
    char text[256];
    ippAttributeString(a, text, sizeof text);
    value = text;
  }
  if (reply) ippDelete(reply);
  return value;
}

}  // namespace qmtest
