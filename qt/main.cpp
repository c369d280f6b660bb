/*
 * Starts Qt, runs the application object and returns 0 once its window closes.
 */
#include <QApplication>

#include "qt/brindlemoor_app.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  brindlemoor::CBrindlemoorApp app;
  app.InitInstance();
  return 0;
}
