#pragma once

// Style sheets of the macOS and Linux screens.
namespace unix_styles {

inline constexpr char installation_progress_label_style[] =
    "font-family: 'Minecraft Rus'; font-size: 24px; font-weight: bold; font-style: normal; "
    "text-align: center; color: gold;";

} // namespace unix_styles
