// The device's fax forwarding record (edited on the fax page, kept in the
// registry under "FaxForward") and the cover-page logo setting.
#pragma once

#include <windows.h>

namespace utility {

inline constexpr int kPhoneNumberLength = 46;  // characters the device keeps

struct FAXFORWARD {
  BYTE Status = 0;    // the fax page's choice: disabled, forward, forward and print
  BYTE PrintOut = 0;
  char PhoneNumber[kPhoneNumberLength + 1] = {};  // always terminated
  BYTE StartDay = 0, StartMonth = 0;
  WORD StartYear = 0;  // full year
  BYTE StartHour = 0, StartMinute = 0;
  BYTE EndDay = 0, EndMonth = 0;
  WORD EndYear = 0;
  BYTE EndHour = 0, EndMinute = 0;
};

}  // namespace utility
