#pragma once
// The wall-clock seconds one call takes, for the report benchmarks.
#include <algorithm>
#include <chrono>

template <class F>
double sekundy(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The fewest seconds of `runs` calls.
template <class F>
double nejlepsiZ(int runs, F&& f) {
  double nejlepsi = 1e100;
  for (int i = 0; i < runs; ++i) nejlepsi = std::min(nejlepsi, sekundy(f));
  return nejlepsi;
}
