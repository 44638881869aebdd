// Small pieces the style dialogs' forms share: placing a form, labelled controls at fixed places,
// and whether a click means OK.
#pragma once
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "foundation/qt/base_forms.h"

namespace styleforms {
inline void CentreOnScreen(QWidget& form) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
  }
}

inline QLabel* Label(const char* text, QWidget* parent, int x, int y, int w, int h) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setGeometry(x, y, w, h);
  return l;
}

inline QPushButton* Button(const char* text, QWidget* parent, int x, int y, int w = 90, int h = 25) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setGeometry(x, y, w, h);
  return b;
}

inline bool OkClicked(TQuillmarForm& form, QObject* sender) {
  return form.ModalResult() == TModalResult::Ok || !dynamic_cast<TDlgButton*>(sender);
}

}  // namespace styleforms
