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
#include "foundation/services.h"
#include "editor/print_dialog.h"
#include "editor/printing.h"
#include "editor/qt/printing_qt.h"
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
  std::vector<TPrinterSetting> Settings(const std::string& p) override { return Inner_.Settings(p); }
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
  TScopedOverride<TPrinterSettingsKept> NoSettingsKept{KeptPrinterSettings(), TPrinterSettingsKept{}};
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
    PrintServices().MakeDevice = MakePrintDevice;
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

  void Print(TDocument& doc, const std::string& queue, bool collate = true) {
    Next = {};
    Next.PrinterName = queue;
    Next.Range = prPages;
    Next.FromPage = 2;
    Next.ToPage = 4;
    Next.RevOrder = true;
    Next.Copies = 2;
    Next.Collate = collate;
    PrintDocument(doc);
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

// The copies are printed by the program, so that a raw queue gives every one: collated, a job
// each; uncollated, each page that often in a row in one job.
TEST_F(CupsPrintTest, AJobIsSpooledAsOurPdfWithEveryCopyInIt) {
  struct TCase {
    const char* Name;
    bool Collate;
    std::vector<std::vector<std::string>> Jobs;  // the pages' words of each job
  };
  const TCase cases[] = {
      {"collated", true, {{"delta", "charlie", "bravo"}, {"delta", "charlie", "bravo"}}},
      {"uncollated", false, {{"delta", "delta", "charlie", "charlie", "bravo", "bravo"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string queue = std::string("q_") + c.Name;
    ASSERT_TRUE(Cupsd->AddQueue(queue));
    Dialogs.Boxes.clear();
    TDocumentForm* form = FivePages();
    Print(form->Document(), queue, c.Collate);
    for (const TScriptedDialogs::TBox& box : Dialogs.Boxes)
      ADD_FAILURE() << "message " << box.Message << ": " << (box.Args.empty() ? "" : box.Args.back());

    const std::vector<TJobSeen> jobs = Jobs(queue);
    ASSERT_EQ(jobs.size(), c.Jobs.size()) << Cupsd->Log();
    for (size_t i = 0; i < jobs.size(); ++i) {
      const int id = jobs[i].Id;
      EXPECT_EQ(WaitForJob(queue, id), IPP_JSTATE_COMPLETED) << Cupsd->Log();
      EXPECT_EQ(jobs[i].Title, qmtest::TempDir() + "/five.rtf");
      const std::string copies = JobAttribute(id, "copies");
      EXPECT_TRUE(copies.empty() || copies == "1") << copies;
      EXPECT_EQ(JobAttribute(id, "multiple-document-handling"), "");
      const std::string pdf = Cupsd->SpooledFile(id);
      EXPECT_EQ(PageWords(pdf), c.Jobs[i]);
      // Every font is embedded (pdffonts' "emb" column, the fifth from the right).
      const std::string fonts = Shell("pdffonts '" + pdf + "' | tail -n +3 | awk '{print $(NF-4)}'");
      ASSERT_FALSE(fonts.empty());
      EXPECT_EQ(fonts.find("no"), std::string::npos) << fonts;
    }
  }
}

// The printers and the default come from the scheduler.
TEST_F(CupsPrintTest, TheDialogOffersTheSchedulersPrinters) {
  PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
    Offered = m;
    return false;
  };
  TDocumentForm* form = FivePages();
  PrintDocument(form->Document());
  EXPECT_EQ(Offered.Printers, std::vector<std::string>{"q"});
  EXPECT_EQ(Offered.Choices.PrinterName, "q");
}

// Every job says the document's paper, by its standard name when it is one, and its
// orientation; it is named as the document's window is.
TEST_F(CupsPrintTest, TheJobSaysItsPaperAndOrientation) {
  struct TCase {
    const char* Name;
    int32_t Width, Height, Orientation;  // twips; 1 landscape
    const char* Media;
    const char* Requested;  // orientation-requested
  };
  const TCase cases[] = {
      {"letter", 12240, 15840, 0, "na_letter_8.5x11in", "portrait"},
      {"a4_landscape", 16838, 11906, 1, "iso_a4_210x297mm", "landscape"},
      {"custom", 11339, 14173, 0, "custom_200x250mm_200x250mm", "portrait"},
  };
  TScopedOverride caption(PrintServices().JobName, [](const TDocument&) { return std::string("Brief an J\xc3\xbcrgen"); });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string queue = std::string("q_") + c.Name;
    ASSERT_TRUE(Cupsd->AddQueue(queue));
    TDocumentForm* form = FivePages();
    TPageParams page = form->Document().GetPageParams();
    page.PaperWidth = c.Width;
    page.PaperHeight = c.Height;
    page.Orientation = c.Orientation;
    form->Document().SetPageParams(page, true);
    Next = {};
    Next.PrinterName = queue;
    Next.Range = prAll;
    PrintDocument(form->Document());
    EXPECT_TRUE(Dialogs.Boxes.empty());
    const std::vector<TJobSeen> jobs = Jobs(queue);
    ASSERT_EQ(jobs.size(), 1u) << Cupsd->Log();
    EXPECT_EQ(jobs[0].Title, "Brief an J\xc3\xbcrgen");
    EXPECT_EQ(JobAttribute(jobs[0].Id, "media"), c.Media);
    EXPECT_EQ(JobAttribute(jobs[0].Id, "orientation-requested"), c.Requested);
  }
}

// Properties offers the queue's own paper sizes, two-sided printing, qualities and colour; what
// is chosen goes with the job and is kept for that queue, and only that one, while the program
// runs. A paper chosen there goes before the document's.
TEST_F(CupsPrintTest, ThePrintersPropertiesGoWithItsJobs) {
  ASSERT_TRUE(Cupsd->AddDriverQueue("pq")) << Cupsd->Log();
  std::vector<TPrinterSetting> offered;
  PrintServices().ShowDialog = [&](TPrintDialogModel& m) {
    offered = m.PrinterProperties("pq");
    m.ChooseSettings("pq", {{"media", "iso_a4_210x297mm"}, {"sides", "two-sided-long-edge"}, {"print-quality", "5"}});
    m.Choices = Next;
    return m.Normalize();
  };
  TDocumentForm* form = FivePages();
  Next = {};
  Next.PrinterName = "pq";
  Next.Range = prAll;
  PrintDocument(form->Document());

  auto values = [&](const char* name) {
    std::vector<std::string> found;
    for (const TPrinterSetting& s : offered)
      if (s.Name == name)
        for (const TPrinterSetting::TChoice& c : s.Choices) found.push_back(c.Value);
    return found;
  };
  EXPECT_EQ(values("media"), (std::vector<std::string>{"na_letter_8.5x11in", "iso_a4_210x297mm"}));
  EXPECT_EQ(values("sides"), (std::vector<std::string>{"one-sided", "two-sided-long-edge", "two-sided-short-edge"}));
  EXPECT_EQ(values("print-quality"), (std::vector<std::string>{"3", "4", "5"}));
  EXPECT_EQ(values("print-color-mode"), (std::vector<std::string>{"monochrome", "color"}));
  ASSERT_EQ(offered.size(), 4u);
  EXPECT_EQ(offered[0].Default, "iso_a4_210x297mm");
  EXPECT_EQ(offered[1].Default, "one-sided");
  EXPECT_EQ(offered[2].Default, "4");

  // A second run leaves Properties alone; another queue gets none of it.
  PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
    m.Choices = Next;
    return m.Normalize();
  };
  PrintDocument(form->Document());
  Next.PrinterName = "q";
  PrintDocument(form->Document());
  EXPECT_TRUE(Dialogs.Boxes.empty());

  const std::vector<TJobSeen> jobs = Jobs("pq");
  ASSERT_EQ(jobs.size(), 2u) << Cupsd->Log();
  for (const TJobSeen& j : jobs) {
    EXPECT_EQ(JobAttribute(j.Id, "media"), "iso_a4_210x297mm");
    EXPECT_EQ(JobAttribute(j.Id, "sides"), "two-sided-long-edge");
    EXPECT_EQ(JobAttribute(j.Id, "print-quality"), "high");
  }
  const std::vector<TJobSeen> other = Jobs("q");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(JobAttribute(other[0].Id, "media"), "na_letter_8.5x11in");
  EXPECT_EQ(JobAttribute(other[0].Id, "sides"), "");
  // A raw queue offers nothing to choose.
  EXPECT_TRUE(CupsPrinters().Settings("q").empty());
}

// A job whose document does not come whole, because the run gave it up or the program was
// killed while it streamed, leaves nothing in the queue: no held, empty job.
TEST_F(CupsPrintTest, AJobThatIsNotSentWholeLeavesNothingInTheQueue) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "given up");
    const std::string queue = killed ? "q_killed" : "q_given_up";
    ASSERT_TRUE(Cupsd->AddQueue(queue));
    auto startAndSend = [&queue]() -> std::unique_ptr<IPrinterJob> {
      TPrinterJobOptions options;
      options.Title = "half";
      TPrinterError error;
      std::unique_ptr<IPrinterJob> job = CupsPrinters().StartJob(queue, options, error);
      if (job && !job->Write("%PDF-1.4\n% the first part of a document\n")) job.reset();
      return job;
    };
    if (killed) {
      const pid_t child = ::fork();
      if (child == 0) {
        // Gone at once, as a killed program is: nothing of ours runs after the first bytes.
        const bool sent = startAndSend().release() != nullptr;
        ::_exit(sent ? 0 : 1);
      }
      int status = -1;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_EQ(status, 0) << "the job did not start";
    } else {
      std::unique_ptr<IPrinterJob> job = startAndSend();
      ASSERT_NE(job, nullptr);
      job->Cancel();
    }
    // Whatever the scheduler made of it is done by now: a job it kept would be listed.
    EXPECT_TRUE(Jobs(queue).empty()) << Cupsd->Log();
  }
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
    // Both collated copies wait.
    ASSERT_EQ(jobs.size(), 2u);
    for (const TJobSeen& j : jobs) {
      EXPECT_EQ(j.State, IPP_JSTATE_PENDING);
      EXPECT_EQ(PageCount(Cupsd->SpooledFile(j.Id)), 3);
    }
  }
}

}  // namespace
