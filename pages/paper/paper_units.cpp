// Unit conversions of paper sizes, kept in double precision in the order the
// stored files and the driver expect (left to right, truncated toward zero).
#include "pages/paper/paper_units.h"

#include <cmath>
#include <cstdio>

#include "pages/paper/paper_record.h"

namespace {

constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kFootPerInch = 0.08333333333333333;
constexpr double kMetresPerFoot = 0.3048;

constexpr UnitRules kInchRules = {0.05, 0.025, 0.25, 2.0};

// The x87 unit keeps intermediate results in extended precision: each step
// is brought to a double, so a chain gives the double result (8.5 inches
// are 2159 tenths, not 2158).
double D(double value) {
  volatile double stored = value;
  return stored;
}
constexpr UnitRules kMillimetreRules = {1.0, 0.1, 6.3, 50.8};

}  // namespace

double TenthsToInches(int tenths) { return D(D(D(D(tenths * 0.1) * 12) * kFeetPerMetre) * 0.001); }
double TenthsToMillimetres(int tenths) { return D(tenths * 0.1); }
int InchesToTenths(double inches) {
  return static_cast<int>(D(D(D(D(inches * kFootPerInch) * kMetresPerFoot) * 1000) * 10));
}
int MillimetresToTenths(double millimetres) { return static_cast<int>(D(millimetres * 10)); }

double TenthsToUnit(int tenths, int unit) {
  return unit == kUnitInches ? TenthsToInches(tenths) : TenthsToMillimetres(tenths);
}

int UnitToTenths(double value, int unit) {
  return unit == kUnitInches ? InchesToTenths(value) : MillimetresToTenths(value);
}

double SwitchUnit(double value, int fromUnit, int toUnit) {
  if (fromUnit == toUnit) return value;
  if (fromUnit == kUnitInches) return D(D(D(value * kFootPerInch) * kMetresPerFoot) * 1000);
  return D(D(D(value * 12) * kFeetPerMetre) * 0.001);
}

int TenthsToWholeMillimetres(int tenths) { return static_cast<int>(D(D(tenths * 0.1) + 0.5)); }

double RoundToStep(double value, double step) { return D(step * std::trunc(D(D(value / step) + 0.5))); }

const UnitRules& RulesOf(int unit) { return unit == kUnitInches ? kInchRules : kMillimetreRules; }

std::string FractionText(double inches) {
  char text[64];
  const int whole = static_cast<int>(D(inches + 0.001));
  const double fraction = D(inches - whole);
  if (std::fabs(fraction) < 0.001) {
    std::snprintf(text, sizeof text, "%d", whole);
    return text;
  }
  for (int denominator : {2, 4, 8, 16, 32}) {
    const int numerator = static_cast<int>(D(D(fraction * denominator) + 0.5));
    if (std::fabs(D(D(static_cast<double>(numerator) / denominator) - fraction)) < 0.01) {
      std::snprintf(text, sizeof text, "%d %d/%d", whole, numerator, denominator);
      return text;
    }
  }
  std::snprintf(text, sizeof text, "%.2f", inches);
  return text;
}
