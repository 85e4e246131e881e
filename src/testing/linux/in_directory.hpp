// A test body in another working directory, and back at its end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tavrel {

class InDirectory {
 public:
  explicit InDirectory(const std::string& path) {
    char* previous = ::getcwd(nullptr, 0);
    previous_ = previous;
    ::free(previous);
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~InDirectory() { EXPECT_EQ(::chdir(previous_.c_str()), 0); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace tavrel
