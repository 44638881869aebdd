#include "dialogs/qt/check_for_updates_form.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/resource_tables.h"

namespace {

constexpr int32_t MsgCannotConnect = 930;
constexpr int32_t MsgRetrieveError = 935;

bool ConnectionFailure(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownNetworkError: return true;
    default: return false;
  }
}

// The program's logo on its side, as the dialog shows it on its left.
QPixmap SideLogo() {
  const TResourceData r = LoadNamedResource("LOGO", "SVG");
  QSvgRenderer svg(QByteArray(reinterpret_cast<const char*>(r.Data), r.Data ? qsizetype(r.Size) : 0));
  if (!svg.isValid()) return {};
  const QSize size = svg.defaultSize();
  QPixmap pix(size.height(), size.width());
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.translate(0, size.width());
  p.rotate(-90);
  svg.render(&p, QRectF(0, 0, size.width(), size.height()));
  return pix;
}

}  // namespace

THttpResult HttpDownload(const TUpdateServer& server, const std::string& objectName, const std::string& targetFile,
                         bool quiet, const bool& keepGoing, int64_t cap,
                         const std::function<void(int64_t, int64_t)>& progress) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(QString::fromUtf8(UpdateServerUrl(server, objectName))));
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quillmar Word Processor"));
  // A redirect is an answer we did not ask for: it counts as a status other than 200.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("Accept-Encoding", "identity");
  // A server that stops sending gives up after a minute even when nobody presses Cancel.
  request.setTransferTimeout(60000);

  QFile out(QString::fromUtf8(targetFile));
  THttpResult result = hdDone;
  bool decided = false, headSeen = false;
  int64_t length = 0, received = 0;
  QNetworkReply* reply = network.get(request);
  QEventLoop loop;
  auto fail = [&](THttpResult r) {
    if (decided) return;
    decided = true;
    result = r;
    // Aborted from the loop, not from inside the reply's own signal.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  };
  auto judgeHead = [&] {
    if (headSeen || decided) return;
    headSeen = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    std::optional<int64_t> announced;
    if (lengthHeader.isValid()) announced = lengthHeader.toLongLong();
    if (const THttpResult head = JudgeReplyHead(status.isValid() ? status.toInt() : 0, announced, cap); head != hdDone)
      return fail(head);
    length = *announced;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(hdRetrieveError);
    if (progress) progress(0, length);
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, judgeHead);
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    judgeHead();
    if (decided) return;
    const QByteArray piece = reply->readAll();
    if (received + piece.size() > length) return fail(hdRetrieveError);
    if (out.write(piece) != piece.size()) return fail(hdRetrieveError);
    received += piece.size();
    if (progress) progress(received, length);
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
    if (!decided) {
      const QNetworkReply::NetworkError error = reply->error();
      if (!headSeen && error != QNetworkReply::NoError && ConnectionFailure(error)) {
        decided = true;
        result = hdCannotConnect;
      } else {
        judgeHead();
        if (!decided) {
          const QByteArray rest = reply->readAll();
          if (received + rest.size() > length || out.write(rest) != rest.size()) {
            result = hdRetrieveError;
          } else {
            received += rest.size();
            result = error == QNetworkReply::NoError ? JudgeReplyEnd(length, received) : hdRetrieveError;
          }
          decided = true;
        }
      }
    }
    loop.quit();
  });
  // The flag is the user's Cancel; it is read here, on this thread, between network events.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!keepGoing) fail(hdCancelled);
  });
  poll.start(20);
  // User input goes on: the dialog's Cancel is how a slow server is left.
  if (!reply->isFinished()) loop.exec();
  poll.stop();
  reply->deleteLater();
  out.close();
  if (result != hdDone) QFile::remove(QString::fromUtf8(targetFile));
  if (!quiet) {
    if (result == hdCannotConnect)
      ShowMsgBoxLines(MsgCannotConnect, {server.Host}, TMsgKind::Error);
    else if (result == hdRetrieveError)
      ShowMsgBox(MsgRetrieveError, {server.Host}, TMsgKind::Error);
  }
  return result;
}

TCheckUpdateForm::TCheckUpdateForm(TUpdateCheckParams& params, QWidget* parent)
    : TQuillmarForm(parent), Params_(params) {
  Model_.Server = params.Server;
  Model_.OwnVersion = params.Version;
  Model_.RunCount = params.RunCount;
  Model_.NeverCheck = !params.CheckOn;
  setWindowTitle(QStringLiteral("Check for Updates"));

  auto* logo = new QLabel(this);
  logo->setPixmap(SideLogo());
  logo->setAlignment(Qt::AlignTop);
  Head_ = new QLabel(this);
  Head_->setWordWrap(true);
  Status_ = new QLabel(this);
  Status_->setWordWrap(true);
  Memo_ = new QPlainTextEdit(this);
  Memo_->setReadOnly(true);
  Foot_ = new QLabel(this);
  Foot_->setWordWrap(true);
  Never_ = new QCheckBox(QStringLiteral("&Never automatically check for updates"), this);
  Never_->setChecked(Model_.NeverCheck);
  Continue_ = new QPushButton(QStringLiteral("Continue >"), this);
  Continue_->setDefault(true);
  Details_ = new QPushButton(QStringLiteral("More Details..."), this);
  Cancel_ = new QPushButton(QStringLiteral("Cancel"), this);

  auto* text = new QVBoxLayout;
  text->addWidget(Head_);
  text->addWidget(Status_);
  text->addWidget(Memo_, 1);
  text->addWidget(Foot_);
  text->addWidget(Never_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Details_);
  buttons->addStretch(1);
  buttons->addWidget(Continue_);
  buttons->addWidget(Cancel_);
  text->addLayout(buttons);
  auto* all = new QHBoxLayout(this);
  all->addWidget(logo);
  all->addLayout(text, 1);
  resize(520, 360);

  connect(Continue_, &QPushButton::clicked, this, [this] {
    if (Model_.Page == TUpdatePage::Start) Continue();
    else if (Model_.Page == TUpdatePage::Newer) Update();
  });
  connect(Details_, &QPushButton::clicked, this, [this] { MoreDetails(); });
  connect(Cancel_, &QPushButton::clicked, this, [this] { CancelCheck(); });
  ShowPage();
}

TCheckUpdateForm::~TCheckUpdateForm() { Params_.CheckOn = !Never_->isChecked(); }

void TCheckUpdateForm::ShowPage() {
  const TUpdatePage page = Model_.Page;
  Never_->setVisible(page == TUpdatePage::Start);
  Memo_->setVisible(page == TUpdatePage::Newer);
  Details_->setVisible(Model_.MoreDetailsVisible());
  Continue_->setVisible(page == TUpdatePage::Start || page == TUpdatePage::Newer);
  Continue_->setText(page == TUpdatePage::Newer ? QStringLiteral("Update >") : QStringLiteral("Continue >"));
  Cancel_->setText(FromAnsi(Model_.CancelCaption()));
  Status_->clear();
  Foot_->clear();
  switch (page) {
    case TUpdatePage::Start:
      Head_->setText(QStringLiteral(
          "Quillmar can ask our Web server whether a newer version is available. When you click Continue, "
          "your version number and the number of times Quillmar was started are sent to the server; "
          "nothing is downloaded or installed."));
      break;
    case TUpdatePage::Contacting:
      Head_->setText(
          QStringLiteral("Quillmar is contacting our Web server to check for any available new releases."));
      Status_->setText(FromAnsi(Model_.ContactingText()));
      break;
    case TUpdatePage::NoNewer:
      Head_->setText(QStringLiteral("Sorry. No newer version of Quillmar is available."));
      Status_->setText(QStringLiteral("You are using the latest version of Quillmar."));
      Foot_->setText(QStringLiteral("Please try checking at a later date..."));
      break;
    case TUpdatePage::Newer:
      Head_->setText(FromAnsi(Model_.NewerText()));
      Memo_->setPlainText(FromAnsi(Model_.Info.Text));
      // Nothing is installed from here: Update opens the page to download from.
      Foot_->setText(QStringLiteral("Click Update to open the download page of the latest version of Quillmar"));
      Continue_->setFocus();
      break;
  }
}

void TCheckUpdateForm::Continue() {
  if (Busy_ || Model_.Page != TUpdatePage::Start) return;
  Model_.NeverCheck = Never_->isChecked();
  Model_.Page = TUpdatePage::Contacting;
  ShowPage();
  std::string file;
  const int fd = CreateTempFileOfKind(tfkTmp, file);
  if (fd >= 0) ::close(fd);
  Busy_ = true;
  KeepGoing_ = true;
  const THttpResult r =
      file.empty() ? hdRetrieveError
                   : HttpDownload(Model_.Server, UpdateRequestPath(Model_.OwnVersion, Model_.RunCount), file, false,
                                  KeepGoing_);
  Busy_ = false;
  if (r != hdDone) {
    if (file.empty()) ShowMsgBox(MsgRetrieveError, {Model_.Server.Host}, TMsgKind::Error);
    TQuillmarForm::reject();
    return;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(file.c_str());
  Model_.TakeAnswer(answer);
  if (Model_.Page == TUpdatePage::Newer) {
    if (Params_.FireEvent) Params_.FireEvent(evInformationMsg);
    else FireEvent(evInformationMsg);
  }
  ShowPage();
}

void TCheckUpdateForm::Update() {
  const std::string address = Model_.UpdateAddress();
  if (!address.empty() && Params_.OpenAddress) Params_.OpenAddress(address);
  accept();
}

void TCheckUpdateForm::MoreDetails() {
  const std::string address = WebPageAddress(Model_.Info.DetailsUrl);
  if (!address.empty() && Params_.OpenAddress) Params_.OpenAddress(address);
}

void TCheckUpdateForm::CancelCheck() {
  // While the answer comes in, Cancel stops it; the download's end closes the dialog.
  if (Busy_) {
    KeepGoing_ = false;
    return;
  }
  TQuillmarForm::reject();
}

void TCheckUpdateForm::reject() { CancelCheck(); }

void RunUpdateCheck(TUpdateCheckParams& params, QWidget* parent) {
  TCheckUpdateForm form(params, parent);
  form.exec();
}
