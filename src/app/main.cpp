/*
 * Starts the application object, then runs Qt's event loop; a failed start-up exits with 1.
 */
#include <QApplication>

#include "app/folioweave_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  fw::CFolioweaveApp app;
  if (!app.InitInstance(QApplication::arguments())) return 1;
  return QApplication::exec();
}
