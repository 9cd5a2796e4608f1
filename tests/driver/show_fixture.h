#pragma once
// Runs the driver on the fake platform inside a fresh temporary folder, so the
// parameters file, the music name and "out.txt" never touch the real one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/initial_values.h"
#include "driver/show_state.h"
#include "driver/startup.h"
#include "fake_platform.h"
#include "show/show_values.h"

class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakePlatform();
    SetInitialValues(false);
    home_ = std::filesystem::current_path();
#ifdef _WIN32
    // No mkdtemp on Windows: the process id and a counter keep the folders apart.
    static int made = 0;
    folder_ = (std::filesystem::temp_directory_path() /
               ("kira-driver-" + std::to_string(_getpid()) + "-" + std::to_string(made++))).string();
    std::filesystem::create_directories(folder_);
#else
    char pattern[] = "/tmp/kira-driver-XXXXXX";
    folder_ = mkdtemp(pattern);
#endif
    std::filesystem::current_path(folder_);
  }

  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(folder_);
  }

  // Runs the show; the log that a top-of-frame exit leaves open is closed here, as the end of a process would.
  int Run(bool diagnostics = false) {
    const int code = RunShow(nullptr, diagnostics);
    if (DiagnosticLog != nullptr) std::fclose(DiagnosticLog);
    DiagnosticLog = nullptr;
    return code;
  }

  static void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The log is text, written with the system's line ends (CR LF on Windows) and read back with '\n'.
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The log from the first entry equal to first, to the end.
  static std::vector<std::string> LogFrom(const std::string& first) {
    for (size_t i = 0; i < CallLog.size(); ++i) {
      if (CallLog[i] == first) return std::vector<std::string>(CallLog.begin() + static_cast<long>(i), CallLog.end());
    }
    return {};
  }

  std::filesystem::path home_;
  std::filesystem::path folder_;
};
