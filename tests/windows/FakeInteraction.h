/*
 * Constructing the fake installs it through seam::install as the interaction that all prompts go
 * to, and destroying it installs nullptr, so one instance should exist at a time and outlive the
 * window under test. Each override first appends the request to its record vector, then pops the
 * front of the matching answer queue. With that queue empty it falls back to the request's default
 * button or Ok, no input, an empty file name, or urlAccepted. The open and save file dialogs share
 * one record and one answer queue, so their answers are used in call order.
 */
#pragma once
// A scripted stand-in for the person and the desktop: it records every
// message box, input box, file dialog, URL and clipboard text, and answers
// them from queues filled by the test.
#include <QMessageBox>
#include <deque>
#include <optional>
#include <vector>

#include "Seam.h"

class FakeInteraction : public seam::Interaction {
 public:
  struct Shown {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  };

  FakeInteraction() { seam::install(this); }
  ~FakeInteraction() override { seam::install(nullptr); }

  std::vector<Shown> messages;
  std::deque<QMessageBox::StandardButton> answers;  // empty: OK, or the default button
  std::vector<seam::InputRequest> inputs;
  std::deque<std::optional<QString>> inputAnswers;
  std::vector<seam::FileRequest> fileRequests;
  std::deque<std::pair<QString, int>> fileAnswers;  // name, filter index
  std::vector<QUrl> urls;
  bool urlAccepted = true;
  std::deque<bool> urlAnswers;  // empty: urlAccepted
  QString clipboard;
  QRect screen{0, 0, 1024, 768};

  QMessageBox::StandardButton message(QWidget*, const seam::MessageRequest& r) override {
    // Recorded before answering, so a test can inspect a box even when its answer came from the
    // fallback.
    messages.push_back({r.icon, r.caption, r.text, r.buttons, r.defaultButton});
    if (!answers.empty()) {
      auto a = answers.front();
      answers.pop_front();
      return a;
    }
    return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
  }
  std::optional<QString> input(QWidget*, const seam::InputRequest& r) override {
    inputs.push_back(r);
    // An empty queue answers as if the person cancelled the input box.
    if (inputAnswers.empty()) return std::nullopt;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
  }
  QString openFileName(QWidget*, seam::FileRequest& r) override { return file(r); }
  QString saveFileName(QWidget*, seam::FileRequest& r) override { return file(r); }
  bool openUrl(const QUrl& url) override {
    urls.push_back(url);
    if (urlAnswers.empty()) return urlAccepted;
    const bool a = urlAnswers.front();
    urlAnswers.pop_front();
    return a;
  }
  void setClipboardText(const QString& text) override { clipboard = text; }
  QRect primaryScreen() override { return screen; }

  // The texts of all boxes shown so far, in order, for comparing them in one expression.
  QStringList texts() const {
    QStringList out;
    for (const auto& m : messages) out << m.text;
    return out;
  }

 private:
  QString file(seam::FileRequest& r) {
    fileRequests.push_back(r);
    if (fileAnswers.empty()) return {};
    auto [name, index] = fileAnswers.front();
    fileAnswers.pop_front();
    // The queued filter index is written into the caller's request after the copy in fileRequests
    // was taken, so the record keeps the index as it was asked.
    r.filterIndex = index;
    return name;
  }
};
