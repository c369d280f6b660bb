#pragma once

namespace brindlemoor {

// The application: prepares the platform, reads the language and runs the
// main window until it closes.
class CBrindlemoorApp {
 public:
  // Always false: the program ends when it returns.
  bool InitInstance();
  int LanguageCode() const { return languageCode_; }

 private:
  int languageCode_ = 0;
};

}  // namespace brindlemoor
