// The benchmark's figures: a stage's median time over N runs beside memcpy
// of the same bytes, and its two lines, one for people and one
// "RESULT stage=... key=value" line for scripts.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

double Seconds(const std::chrono::steady_clock::time_point& start);
double Median(std::vector<double> values);

// One stage: the median of its runs' times and of the runs' memcpy of the
// same bytes.
struct Stage {
  double seconds = 0;
  double copySeconds = 0;
};

// Runs run() N times; false as soon as one run fails.
bool Measure(int runs, size_t bytes, const std::function<bool()>& run, Stage* stage);

// printer: the printer the stage printed on ("road" or "driver"), written
// as "printer=" right after the stage's name; none when empty.
void Report(const char* key, const char* label, size_t bytes, const Stage& stage, int runs,
            const std::string& printer = {});

// "RESULT stage=<key> [printer=<printer>] " for a line of the caller's own.
std::string ResultHead(const char* key, const std::string& printer = {});
