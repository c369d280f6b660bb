#pragma once

namespace brindlemoor {

// The application: reads the language and runs the main window until it
// closes.
class CBrindlemoorApp {
 public:
  // Always false: the program ends when it returns.
  bool InitInstance();
};

}  // namespace brindlemoor
