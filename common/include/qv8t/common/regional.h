// The regional settings every program runs with, whatever the machine's locale.
#pragma once

namespace qv8t::common {

// Russian regional settings for every text and file: comma decimals, "dd.MM.yyyy", Russian month
// names. The texts and files were defined on such a system, so a day file or Events.log is the
// same bytes on a fresh machine (C.UTF-8) as on a Russian one. The C library's number conversions
// (strtod, printf) keep "." whatever the environment says: they serve only formats that fix it.
// Called by every program once its application object exists (the application object sets the C
// library's locale from the environment).
void PinRegionalSettings();

}  // namespace qv8t::common
