// Printing on a real CUPS scheduler: the test starts a cupsd of its own in a private folder (its
// own configuration, spool, socket and loopback port) with a raw queue whose device is a file,
// prints through the program's print path, and reads the spooled job back with poppler's tools.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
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
#include "editor/printing.h"
#include "editor/qt/printing_qt.h"
#include "dialogs/print_dialog.h"
#include "tests/editor/form_fixture.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/test_env.h"

namespace {

using qmtest::FindCupsd;
using qmtest::JobAttribute;
using qmtest::Jobs;
using qmtest::TJobSeen;
using qmtest::TPrivateCupsd;

std::string Shell(const std::string& command) { return qmtest::CommandOutput(command); }

// The first Write of every job runs Vanish first: the printer or the whole print system goes
// away while it prints.
class TVanishingPrinters : public IPrinters {
 public:
  TVanishingPrinters(IPrinters& inner, std::function<void()> vanish) : Inner_(inner), Vanish_(std::move(vanish)) {}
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
    TJob(std::unique_ptr<IPrinterJob> inner, TVanishingPrinters& owner) : Inner_(std::move(inner)), Owner_(owner) {}
    bool Write(std::string_view data) override {
      if (!Owner_.Removed) {
        Owner_.Vanish_();
        Owner_.Removed = true;
      }
      return Inner_->Write(data);
    }
    bool Finish() override { return Inner_->Finish(); }
    void Cancel() override { Inner_->Cancel(); }
    const TPrinterError& Error() const override { return Inner_->Error(); }

   private:
    std::unique_ptr<IPrinterJob> Inner_;
    TVanishingPrinters& Owner_;
  };
  IPrinters& Inner_;
  std::function<void()> Vanish_;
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
    PrintDocument(doc, OptionsHolder->Options.Print);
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

// The printers and the default come from the scheduler, and each is described as its queue
// describes itself.
TEST_F(CupsPrintTest, TheDialogOffersTheSchedulersPrinters) {
  TPrintDialogModel::TPrinterTexts raw;
  PrintServices().ShowDialog = [&](TPrintDialogModel& m) {
    Offered = m;
    raw = m.PrinterTexts("q");
    return false;
  };
  TDocumentForm* form = FivePages();
  PrintDocument(form->Document(), OptionsHolder->Options.Print);
  EXPECT_EQ(Offered.Printers, std::vector<std::string>{"q"});
  EXPECT_EQ(Offered.Choices.PrinterName, "q");
  EXPECT_EQ(raw.Status, "Ready");

  ASSERT_TRUE(Cupsd->AddDriverQueue("described")) << Cupsd->Log();
  Cupsd->Admin("lpadmin -p described -L 'Second floor' -D 'Letterhead in tray 2'");
  Cupsd->Admin("cupsdisable -r 'out of toner' described");
  TPrintDialogModel::TPrinterTexts described;
  PrintServices().ShowDialog = [&](TPrintDialogModel& m) {
    described = m.PrinterTexts("described");
    return false;
  };
  PrintDocument(form->Document(), OptionsHolder->Options.Print);
  EXPECT_EQ(described.Status, "Paused (out of toner)");
  EXPECT_EQ(described.Type, "Test Printer");
  EXPECT_EQ(described.Where, "Second floor");
  EXPECT_EQ(described.Comment, "Letterhead in tray 2");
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
    form->Document().SetPageParams(page, TPageLinesMode::DropLines);
    Next = {};
    Next.PrinterName = queue;
    Next.Range = prAll;
    PrintDocument(form->Document(), OptionsHolder->Options.Print);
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
  PrintDocument(form->Document(), OptionsHolder->Options.Print);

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
  PrintDocument(form->Document(), OptionsHolder->Options.Print);
  Next.PrinterName = "q";
  PrintDocument(form->Document(), OptionsHolder->Options.Print);
  EXPECT_TRUE(Dialogs.Boxes.empty());

  const std::vector<TJobSeen> jobs = Jobs("pq");
  ASSERT_EQ(jobs.size(), 2u) << Cupsd->Log();
  for (const TJobSeen& j : jobs) {
    EXPECT_EQ(JobAttribute(j.Id, "media"), "iso_a4_210x297mm");
    EXPECT_EQ(JobAttribute(j.Id, "sides"), "two-sided-long-edge");
    EXPECT_EQ(JobAttribute(j.Id, "print-quality"), "high");
    // The Letter pages go out on A4 sheets, as the job says.
    EXPECT_EQ(WaitForJob("pq", j.Id), IPP_JSTATE_COMPLETED) << Cupsd->Log();
    const std::string info = Shell("pdfinfo '" + Cupsd->SpooledFile(j.Id) + "' | grep '^Page size:'");
    EXPECT_NE(info.find("pts (A4)"), std::string::npos) << info;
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

// A queue that refuses jobs, one whose printer is paused, one removed while the document is sent
// and a scheduler that goes away meanwhile (its queues kept): each is said by the printer's name
// with the reason, and never as a success.
TEST_F(CupsPrintTest, APrinterThatCannotPrintSaysWhyByName) {
  enum class TWhileSent { Nothing, QueueRemoved, SchedulerGone };
  struct TCase {
    const char* Name;
    const char* Command;   // run against the queue before printing
    TWhileSent Vanishing;  // what goes while the document is sent
    int32_t Message;
    const char* Reason;    // in the message's second argument; none: the message says no reason
    bool Queued;           // the job waits, whole, in the queue
  };
  // The scheduler's going ends the run: its row is the last.
  const TCase cases[] = {
      {"rejecting", "cupsreject -r 'being serviced'", TWhileSent::Nothing, MsgPrinterRefused, "being serviced", false},
      {"disabled", "cupsdisable -r 'out of toner'", TWhileSent::Nothing, MsgPrinterPaused, "out of toner", true},
      {"removed", nullptr, TWhileSent::QueueRemoved, MsgPrinterMissing, "", false},
      {"scheduler_gone", nullptr, TWhileSent::SchedulerGone, MsgPrinterUnreachable, nullptr, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string queue = std::string("q_") + c.Name;
    ASSERT_TRUE(Cupsd->AddQueue(queue));
    if (c.Command) Cupsd->Admin(std::string(c.Command) + " " + queue);
    TVanishingPrinters vanishing(CupsPrinters(), [&] {
      if (c.Vanishing == TWhileSent::QueueRemoved) Cupsd->Admin("lpadmin -x " + queue);
      if (c.Vanishing == TWhileSent::SchedulerGone) Cupsd->Kill();
    });
    if (c.Vanishing != TWhileSent::Nothing)
      PrintServices().Printers = [&vanishing]() -> IPrinters& { return vanishing; };
    Dialogs.Boxes.clear();
    TDocumentForm* form = FivePages();
    Print(form->Document(), queue);
    PrintServices().Printers = nullptr;

    ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{c.Message}) << Cupsd->Log();
    const TScriptedDialogs::TBox& box = Dialogs.Boxes[0];
    ASSERT_FALSE(box.Args.empty());
    EXPECT_EQ(box.Args[0], queue);
    if (!c.Reason) {
      // What happened, and no second line of the system's words for a connection gone.
      EXPECT_EQ(box.Args.size(), 1u);
      EXPECT_EQ(box.Text.find("||"), std::string::npos) << box.Text;
      EXPECT_TRUE(box.Text.ends_with("the document was not printed.")) << box.Text;
    } else {
      ASSERT_EQ(box.Args.size(), 2u);
      EXPECT_NE(box.Args[1].find(c.Reason), std::string::npos) << box.Args[1];
      EXPECT_FALSE(box.Args[1].empty());
    }
    EXPECT_FALSE(form->Document().HasState(dsPrinting));
    if (c.Vanishing == TWhileSent::SchedulerGone) continue;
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
