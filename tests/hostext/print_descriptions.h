// Print-description strings that every reader and writer of them must carry
// through unchanged: written by the host extension's page, read by it and by
// the editor's print manager.
#pragma once

#include <array>
#include <string_view>

namespace tk::testing {

inline constexpr std::array<std::string_view, 10> kPrintDescriptions = {
    "TKR_51_SDPLBCI_1_1_1_1_0_1_0_0_-1_-1_0_0_",            // the page's initial values
    "TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5",           // a page list
    "TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_x;",              // text ending in a separator
    "TKR_51_D_0_0_0_0_1_0_1_150_5_200_1_1_ 12 ; 14 - 16 ",  // blanks in the list
    "TKR_51_SP_0_1_1_0_0_0_0_80_20_-1_1_0_",
    "TKR_51_I_0_0_0_0_0_0_0_0_0_0_0_0_",
    "TKR_51_OLBC_1_0_1_0_0_1_1_180_40_60_0_1_7",
    "TKR_51_DP_1_1_0_1_1_1_0_-1_0_100_0_1_1-2;4-8;10;12-20",
    "TKR_51_SDPLBCI_1_1_1_1_1_1_1_200_200_200_1_1_1;2;3;4;5;6;7;8;9;10",
    "TKR_51_D_1_0_0_1_0_0_0_100_100_100_0_1_3",
};

}  // namespace tk::testing
