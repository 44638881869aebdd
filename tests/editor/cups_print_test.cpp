// Printing on a real CUPS scheduler: the test starts a cupsd of its own in a private folder (its
// own configuration, spool, socket and loopback port) with a raw queue whose device is a file,
// prints through the program's print path, and reads the spooled job back with poppler's tools.
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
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
#include <gtest/gtest.h>

#include "platform/cups/printers_cups.h"
#include "platform/printers.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/options.h"
#include "editor/print_dialog.h"
#include "editor/printing.h"
#include "tests/editor/form_fixture.h"
#include "tests/support/test_env.h"

namespace {

std::string Shell(const std::string& command) { return qmtest::CommandOutput(command); }

std::string FindCupsd() {
  for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd", "/sbin/cupsd"})
    if (::access(path, X_OK) == 0) return path;
  const std::string found = Shell("command -v cupsd");
  return found.empty() ? std::string() : found.substr(0, found.find('\n'));
}

int FreeLoopbackPort() {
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

bool CanConnect(const std::string& socketPath) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socketPath.c_str());
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A scheduler of the test's own, stopped by its process id when the test ends.
class TPrivateCupsd {
 public:
  explicit TPrivateCupsd(const std::string& cupsd) {
    Dir_ = qmtest::MakeTempSubdir("cupsd");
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
    if (Watchdog_.joinable()) {
      {
        std::lock_guard lock(Mutex_);
        Ending_ = true;
      }
      Done_.notify_all();
      Watchdog_.join();
    }
    if (Pid_ <= 0) return;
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

  bool Running() const { return Pid_ > 0 && CanConnect(Socket_); }
  std::string Log() const { return Shell("tail -n 30 '" + Dir_ + "/log/error_log'"); }
  std::string Spool() const { return Dir_ + "/spool"; }
  // A CUPS administration command against this scheduler; its output.
  std::string Admin(const std::string& command) const {
    return Shell("CUPS_SERVER='" + Socket_ + "' timeout 60 " + command + " 2>&1");
  }
  // A raw queue writing into a file of the private folder.
  bool AddQueue(const std::string& name) const {
    Admin("lpadmin -p " + name + " -v file://" + Dir_ + "/out/" + name + " -E");
    return Admin("lpstat -p " + name).find("enabled") != std::string::npos;
  }
  // The document of a job, as the scheduler spooled it.
  std::string SpooledFile(int job) const {
    char name[32];
    std::snprintf(name, sizeof name, "/d%05d-001", job);
    return Spool() + name;
  }

 private:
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

std::vector<TJobSeen> Jobs(const std::string& queue) {
  cups_job_t* list = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<TJobSeen> jobs;
  for (int i = 0; i < count; ++i) jobs.push_back({list[i].id, list[i].state, list[i].title ? list[i].title : ""});
  cupsFreeJobs(count, list);
  return jobs;
}

// A job's attribute as text (a number in decimal), from the scheduler.
std::string JobAttribute(int job, const char* name) {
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

// The first Write of every job removes the queue first: the printer goes away while it prints.
class TRemovingPrinters : public IPrinters {
 public:
  TRemovingPrinters(IPrinters& inner, const TPrivateCupsd& cupsd, std::string queue)
      : Inner_(inner), Cupsd_(cupsd), Queue_(std::move(queue)) {}
  std::vector<std::string> Names() override { return Inner_.Names(); }
  std::string DefaultName() override { return Inner_.DefaultName(); }
  TPrinterStatus Status(const std::string& p) override { return Inner_.Status(p); }
  std::unique_ptr<IPrinterJob> StartJob(const std::string& p, const TPrinterJobOptions& o, TPrinterError& e) override {
    std::unique_ptr<IPrinterJob> job = Inner_.StartJob(p, o, e);
    if (!job) return job;
    return std::make_unique<TJob>(std::move(job), *this);
  }
  bool Removed = false;

 private:
  class TJob : public IPrinterJob {
   public:
    TJob(std::unique_ptr<IPrinterJob> inner, TRemovingPrinters& owner) : Inner_(std::move(inner)), Owner_(owner) {}
    bool Write(std::string_view data) override {
      if (!Owner_.Removed) {
        Owner_.Cupsd_.Admin("lpadmin -x " + Owner_.Queue_);
        Owner_.Removed = true;
      }
      return Inner_->Write(data);
    }
    bool Finish() override { return Inner_->Finish(); }
    void Cancel() override { Inner_->Cancel(); }
    const TPrinterError& Error() const override { return Inner_->Error(); }

   private:
    std::unique_ptr<IPrinterJob> Inner_;
    TRemovingPrinters& Owner_;
  };
  IPrinters& Inner_;
  const TPrivateCupsd& Cupsd_;
  std::string Queue_;
};

const char* const Words[] = {"alpha", "bravo", "charlie", "delta", "echo"};

struct CupsPrintTest : FormFixture {
  std::unique_ptr<TOptionsHolder> Options = std::make_unique<TOptionsHolder>();
  TPrintServices Saved = PrintServices();
  TPrintChoices Next;
  TPrintDialogModel Offered;
  std::unique_ptr<TPrivateCupsd> Cupsd;

  void SetUp() override {
    const std::string cupsd = FindCupsd();
    if (cupsd.empty()) GTEST_SKIP() << "cupsd is not installed";
    ASSERT_FALSE(Shell("command -v pdfinfo pdftotext pdffonts").empty()) << "poppler-utils is needed";
    Cupsd = std::make_unique<TPrivateCupsd>(cupsd);
    ASSERT_TRUE(Cupsd->Running()) << "cupsd did not start\n" << Cupsd->Log();
    ASSERT_TRUE(Cupsd->AddQueue("q")) << Cupsd->Log();
    Cupsd->Admin("lpadmin -d q");
    OptionsHolder = Options.get();
    PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
      Offered = m;
      m.Choices = Next;
      return m.Normalize();
    };
  }
  void TearDown() override {
    PrintServices() = Saved;
    OptionsHolder = nullptr;
    Cupsd.reset();
  }

  TDocumentForm* FivePages() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 0; i < 5; ++i) rtf += std::string(i ? "\\pard\\pagebb " : "\\pard ") + Words[i] + " page\\par ";
    rtf += "}";
    TDocumentForm* form = FromRtf(rtf);
    form->Document().FileName = qmtest::TempDir() + "/five.rtf";
    return form;
  }

  void Print(TDocument& doc, const std::string& queue) {
    Next = {};
    Next.PrinterName = queue;
    Next.Range = prPages;
    Next.FromPage = 2;
    Next.ToPage = 4;
    Next.RevOrder = true;
    Next.Copies = 2;
    Next.Collate = true;
    PrintDocument(doc, Boxes);
  }

  // Waits (bounded) until the scheduler is done with the job.
  static ipp_jstate_t WaitForJob(const std::string& queue, int id) {
    for (int i = 0; i < 600; ++i) {
      for (const TJobSeen& j : Jobs(queue))
        if (j.Id == id && j.State >= IPP_JSTATE_STOPPED) return j.State;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return IPP_JSTATE_PENDING;
  }

  static int PageCount(const std::string& pdf) {
    return std::atoi(Shell("pdfinfo '" + pdf + "' | awk '/^Pages:/ {print $2}'").c_str());
  }

  // The marker words of the pages of a spooled PDF, in order.
  static std::vector<std::string> PageWords(const std::string& pdf) {
    const std::string text = Shell("pdftotext -q '" + pdf + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1) {
      const std::string page = text.substr(start, ff - start);
      std::string found = "?";
      for (const char* w : Words)
        if (page.find(w) != std::string::npos) found = w;
      pages.push_back(found);
    }
    return pages;
  }
};

TEST_F(CupsPrintTest, AJobIsSpooledAsOurPdfWithTheCopiesAsItsOptions) {
  TDocumentForm* form = FivePages();
  Print(form->Document(), "q");
  for (const TScriptedDialogs::TBox& box : Dialogs.Boxes)
    ADD_FAILURE() << "message " << box.Message << ": " << (box.Args.empty() ? "" : box.Args.back());
  // The printers and the default come from the scheduler.
  EXPECT_EQ(Offered.Printers, std::vector<std::string>{"q"});
  EXPECT_EQ(Offered.Choices.PrinterName, "q");

  const std::vector<TJobSeen> jobs = Jobs("q");
  ASSERT_EQ(jobs.size(), 1u) << Cupsd->Log();
  const int id = jobs[0].Id;
  EXPECT_EQ(WaitForJob("q", id), IPP_JSTATE_COMPLETED) << Cupsd->Log();
  EXPECT_EQ(jobs[0].Title, qmtest::TempDir() + "/five.rtf");
  EXPECT_EQ(JobAttribute(id, "copies"), "2");
  EXPECT_EQ(JobAttribute(id, "multiple-document-handling"), "separate-documents-collated-copies");

  const std::string pdf = Cupsd->SpooledFile(id);
  EXPECT_EQ(PageCount(pdf), 3);
  EXPECT_EQ(PageWords(pdf), (std::vector<std::string>{"delta", "charlie", "bravo"}));
  // Every font is embedded (pdffonts' "emb" column, the fifth from the right).
  const std::string fonts = Shell("pdffonts '" + pdf + "' | tail -n +3 | awk '{print $(NF-4)}'");
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(fonts.find("no"), std::string::npos) << fonts;
}

// A queue that refuses jobs, one whose printer is paused, and one removed while the document is
// sent: each is said by the printer's name with the scheduler's reason, and never as a success.
TEST_F(CupsPrintTest, APrinterThatCannotPrintSaysWhyByName) {
  struct TCase {
    const char* Name;
    const char* Command;   // run against the queue before printing
    bool Remove;           // the queue goes while the document is sent
    int32_t Message;
    const char* Reason;    // in the message's second argument
    bool Queued;           // the job waits, whole, in the queue
  };
  const TCase cases[] = {
      {"rejecting", "cupsreject -r 'being serviced'", false, MsgPrinterRefused, "being serviced", false},
      {"disabled", "cupsdisable -r 'out of toner'", false, MsgPrinterPaused, "out of toner", true},
      {"removed", nullptr, true, MsgPrinterMissing, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string queue = std::string("q_") + c.Name;
    ASSERT_TRUE(Cupsd->AddQueue(queue));
    if (c.Command) Cupsd->Admin(std::string(c.Command) + " " + queue);
    TRemovingPrinters removing(CupsPrinters(), *Cupsd, queue);
    if (c.Remove) PrintServices().Printers = [&removing]() -> IPrinters& { return removing; };
    Dialogs.Boxes.clear();
    TDocumentForm* form = FivePages();
    Print(form->Document(), queue);
    PrintServices().Printers = nullptr;

    ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{c.Message}) << Cupsd->Log();
    ASSERT_EQ(Dialogs.Boxes[0].Args.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[0].Args[0], queue);
    EXPECT_NE(Dialogs.Boxes[0].Args[1].find(c.Reason), std::string::npos) << Dialogs.Boxes[0].Args[1];
    EXPECT_FALSE(Dialogs.Boxes[0].Args[1].empty());
    EXPECT_FALSE(form->Document().HasState(dsPrinting));
    const std::vector<TJobSeen> jobs = Jobs(queue);
    if (!c.Queued) {
      for (const TJobSeen& j : jobs) EXPECT_GE(j.State, IPP_JSTATE_STOPPED) << "a job was left to print";
      continue;
    }
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].State, IPP_JSTATE_PENDING);
    EXPECT_EQ(PageCount(Cupsd->SpooledFile(jobs[0].Id)), 3);
  }
}

}  // namespace
