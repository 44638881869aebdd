/*
 * Builds the sounds window over a TSoundSettingsModel and keeps it a pure view. Each button or
 * list selection calls one model action, and then ShowModel redraws every control from the model.
 * ShowModel raises Updating_ while it writes, so the list signal fired by its own setCurrentRow is
 * not sent back to the model. The megaphone icons are drawn in code at the list's row height.
 * ShowSoundSettingsDialog runs the form modally and reports whether it closed with OK.
 */
#include "dialogs/qt/sound_settings_form.h"

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt/text_qt.h"

namespace {

constexpr int HelpSounds = 23000;
// The icons and each list row share this height, so a megaphone fills its row exactly.
constexpr int RowHeight = 16;

// The megaphone beside an event with a sound: plain when the sound is on, greyed and struck
// through when it is off.
QIcon Megaphone(bool enabled) {
  QPixmap p(RowHeight, RowHeight);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor body = enabled ? QColor(40, 40, 40) : QColor(150, 150, 150);
  QPainterPath horn;
  // The mouthpiece runs 4 pixels high from x 2 to 6, then widens to the bell at x 12, which spans
  // y 2 to 14.
  horn.moveTo(2, 6);
  horn.lineTo(6, 6);
  horn.lineTo(12, 2);
  horn.lineTo(12, 14);
  horn.lineTo(6, 10);
  horn.lineTo(2, 10);
  horn.closeSubpath();
  painter.fillPath(horn, body);
  // The red stroke crosses the square from lower left (2, 14) to upper right (14, 2).
  if (!enabled) {
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(2, 14, 14, 2);
  }
  return QIcon(p);
}

// The blank of a megaphone's size, so that every name starts at the same place.
QIcon NoMegaphone() {
  QPixmap p(RowHeight, RowHeight);
  p.fill(Qt::transparent);
  return QIcon(p);
}

}  // namespace

TSoundSettingsForm::TSoundSettingsForm(TSoundSettingsModel& model, std::string folder, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model), Folder_(std::move(folder)) {
  setObjectName(QStringLiteral("SoundSettingsForm"));
  setWindowTitle(QStringLiteral("Sounds"));
  SetHelpTopic(HelpSounds);
  setFixedSize(420, 440);

  auto* schemeLabel = new QLabel(QStringLiteral("Sound Sche&me:"), this);
  schemeLabel->setGeometry(8, 8, 200, 18);
  Scheme_ = new QLineEdit(this);
  Scheme_->setObjectName(QStringLiteral("SchemeEdit"));
  Scheme_->setReadOnly(true);
  Scheme_->setBackgroundRole(QPalette::Button);
  Scheme_->setGeometry(8, 28, 230, 24);
  schemeLabel->setBuddy(Scheme_);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  browse->setObjectName(QStringLiteral("Browse"));
  browse->setGeometry(246, 27, 80, 26);
  Remove_ = new QPushButton(QStringLiteral("&Remove"), this);
  Remove_->setObjectName(QStringLiteral("Remove"));
  Remove_->setGeometry(332, 27, 80, 26);

  auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
  descriptionLabel->setGeometry(8, 58, 200, 18);
  Description_ = new QPlainTextEdit(this);
  Description_->setObjectName(QStringLiteral("DescriptionMemo"));
  Description_->setReadOnly(true);
  Description_->setBackgroundRole(QPalette::Button);
  Description_->setGeometry(8, 78, 404, 64);
  descriptionLabel->setBuddy(Description_);

  auto* events = new QGroupBox(QStringLiteral("Events"), this);
  events->setGeometry(8, 150, 404, 244);
  Events_ = new QListWidget(events);
  Events_->setObjectName(QStringLiteral("EventListBox"));
  Events_->setGeometry(8, 20, 270, 214);
  Events_->setIconSize(QSize(RowHeight, RowHeight));
  // Rows are added in the model's event order, so a row number is the same index that HasSound,
  // IsEnabled and Select take.
  for (const TSoundEventItem& e : Model_.Events()) {
    auto* item = new QListWidgetItem(FromAnsi(e.Name), Events_);
    // A width of 0 leaves the width to the list; only the row height is fixed.
    item->setSizeHint(QSize(0, RowHeight));
  }
  Play_ = new QPushButton(QStringLiteral("&Play"), events);
  Play_->setObjectName(QStringLiteral("Play"));
  Play_->setGeometry(288, 20, 108, 26);
  Enabled_ = new QCheckBox(QStringLiteral("&Enabled"), events);
  Enabled_->setObjectName(QStringLiteral("Enabled"));
  Enabled_->setGeometry(290, 54, 108, 22);
  auto* enableAll = new QPushButton(QStringLiteral("Enable &All"), events);
  enableAll->setObjectName(QStringLiteral("EnableAll"));
  enableAll->setGeometry(288, 176, 108, 26);
  auto* disableAll = new QPushButton(QStringLiteral("Di&sable All"), events);
  disableAll->setObjectName(QStringLiteral("DisableAll"));
  disableAll->setGeometry(288, 208, 108, 26);

  connect(browse, &QPushButton::clicked, this, [this] {
    Model_.Browse(Folder_);
    ShowModel();
  });
  connect(Remove_, &QPushButton::clicked, this, [this] {
    Model_.Remove();
    ShowModel();
  });
  // Selections made by ShowModel itself are ignored. A user's selection goes to the model, and
  // then every control is redrawn for it.
  connect(Events_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (Updating_) return;
    Model_.Select(row);
    ShowModel();
  });
  // Play, from a double click or the button, does not redraw the controls.
  connect(Events_, &QListWidget::itemDoubleClicked, this, [this] { Model_.Play(); });
  connect(Play_, &QPushButton::clicked, this, [this] { Model_.Play(); });
  connect(Enabled_, &QCheckBox::clicked, this, [this] {
    if (Updating_) return;
    Model_.ToggleEnabled();
    ShowModel();
  });
  connect(enableAll, &QPushButton::clicked, this, [this] {
    Model_.EnableAll();
    ShowModel();
  });
  connect(disableAll, &QPushButton::clicked, this, [this] {
    Model_.DisableAll();
    ShowModel();
  });
  ShowModel();
}

void TSoundSettingsForm::ShowModel() {
  Updating_ = true;
  Scheme_->setText(FromAnsi(Model_.SchemeText()));
  Remove_->setEnabled(Model_.RemoveEnabled());
  Description_->setPlainText(FromAnsi(Model_.Description()));
  Description_->setEnabled(Model_.DescriptionEnabled());
  // The model forces the scroll bar on or off instead of leaving it to Qt's as-needed rule.
  Description_->setVerticalScrollBarPolicy(Model_.DescriptionScrolls() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Icons are rebuilt for every row on each redraw, so Enable All and Disable All show in the list
  // at once.
  for (int i = 0; i < Events_->count(); ++i)
    Events_->item(i)->setIcon(Model_.HasSound(i) ? Megaphone(Model_.IsEnabled(i)) : NoMegaphone());
  // This is set while Updating_ is true, so the currentRowChanged it fires returns early instead
  // of calling Select again.
  Events_->setCurrentRow(Model_.Selected());
  Play_->setEnabled(Model_.PlayEnabled());
  // The check box can be used only when an event is selected; a Selected() below 0 means none is.
  Enabled_->setEnabled(Model_.Selected() >= 0);
  Enabled_->setChecked(Model_.EnabledChecked());
  Updating_ = false;
}

bool ShowSoundSettingsDialog(TSoundSettingsModel& model, const std::string& folder) {
  TSoundSettingsForm form(model, folder, QApplication::activeWindow());
  // Any close other than OK, including the close box, gives false.
  return form.exec() == int(TModalResult::Ok);
}
