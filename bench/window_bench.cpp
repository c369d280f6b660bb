// brindlemoor-window-bench: the real window scanning simulated devices,
// offscreen. Measures how long the scan takes, how long the window's loop
// went without turning while rows poured in (a probe timer every 5 ms: a gap
// is the time between two of its turns), how soon after the scan ends the
// window shows every row, how long one scroll step takes, and how long a
// repaint of every visible cell takes.
// Prints one JSON object on stdout.
//
// Usage (inside scripts/isolate, with brindlemoor-sim answering):
//   brindlemoor-window-bench [SCROLL_STEPS]

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "presenter/window_settings.h"
#include "qt/brindlemoor_dlg.h"
#include "qt/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEnglish = 11;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

struct Spread {
  double median = 0;
  double p95 = 0;
  double max = 0;
};

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const auto at = [&](double share) {
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
  };
  return {at(0.5), at(0.95), values.back()};
}

// Time of each of `steps` scroll actions from the top of the list, until the
// window has handled them and painted what they uncovered.
std::vector<double> ScrollSteps(QTableView& view, QAbstractSlider::SliderAction action, int steps) {
  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(bar->minimum());
  QApplication::processEvents();
  std::vector<double> times;
  for (int i = 0; i < steps; ++i) {
    // A short list is walked again from the top rather than measured standing still.
    if (bar->value() == bar->maximum() && action != QAbstractSlider::SliderToMaximum) {
      bar->setValue(bar->minimum());
      QApplication::processEvents();
    }
    const auto start = Clock::now();
    bar->triggerAction(action);
    QApplication::processEvents();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  return times;
}

// Time of `count` repaints of every visible cell: the most a step can cost.
std::vector<double> FullRepaints(QTableView& view, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    view.viewport()->repaint();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  return times;
}

std::string Json(const char* name, const Spread& spread) {
  char text[160];
  std::snprintf(text, sizeof text, "\"%s\": {\"median\": %.3f, \"p95\": %.3f, \"max\": %.3f}", name,
                spread.median, spread.p95, spread.max);
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* isolated = std::getenv("BRINDLEMOOR_ISOLATED");
  if (!isolated || std::string(isolated) != "1") {
    std::fprintf(stderr, "brindlemoor-window-bench: run me through scripts/isolate\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int scrollSteps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

  brindlemoor::RunWindowSettings settings;
  brindlemoor::qt::CBrindlemoorDlg window(kEnglish, settings);
  window.show();
  QApplication::processEvents();
  QTableView* view = window.findChild<QTableView*>();
  if (!view) {
    std::fprintf(stderr, "brindlemoor-window-bench: the window has no table\n");
    return 1;
  }

  // The count box comes when the scan is done: that moment ends the scan.
  Clock::time_point scanEnded;
  std::string message;
  brindlemoor::qt::SetMessageBoxHandler([&](QWidget*, const QString& text, const QString&) {
    scanEnded = Clock::now();
    message = text.toStdString();
  });
  std::vector<double> gaps;
  Clock::time_point lastTurn = Clock::now();
  QTimer probe;
  probe.setInterval(5);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    gaps.push_back(Milliseconds(now - lastTurn));
    lastTurn = now;
  });
  const auto scanStarted = Clock::now();
  probe.start();
  window.OnScan();
  // The scan runs in the background; the window's loop turns meanwhile.
  while (message.empty()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  probe.stop();
  const Spread loopGaps = SpreadOf(gaps);
  // Shown: the model has every row and a full paint of the window is done.
  QApplication::processEvents();
  window.grab();
  const auto shown = Clock::now();
  const int modelRows = view->model()->rowCount();

  const Spread lines =
      SpreadOf(ScrollSteps(*view, QAbstractSlider::SliderSingleStepAdd, scrollSteps));
  const Spread pages =
      SpreadOf(ScrollSteps(*view, QAbstractSlider::SliderPageStepAdd, scrollSteps));
  const Spread jumps = SpreadOf(ScrollSteps(*view, QAbstractSlider::SliderToMaximum, 1));
  const Spread repaints = SpreadOf(FullRepaints(*view, scrollSteps));

  std::printf(
      "{\"rows\": %zu, \"model_rows\": %d, \"message\": \"%s\", \"scan_s\": %.6f, "
      "\"shown_after_scan_ms\": %.3f, %s, %s, %s, %s, %s}\n",
      window.Table().RowCount(), modelRows, message.c_str(),
      std::chrono::duration<double>(scanEnded - scanStarted).count(),
      Milliseconds(shown - scanEnded), Json("loop_gap_ms", loopGaps).c_str(),
      Json("line_step_ms", lines).c_str(), Json("page_step_ms", pages).c_str(),
      Json("jump_to_end_ms", jumps).c_str(), Json("full_repaint_ms", repaints).c_str());
  return 0;
}
