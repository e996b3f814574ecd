/*
 * Qt style sheet strings, kept as compile-time constants, that the shared screens hand to
 * setStyleSheet.
 */
#pragma once

// Style sheets shared by the screens of every platform.
namespace styles {

// Used for the licence text box, whose font the licence screen also sets to lay out without text
// shaping.
inline constexpr char eula_style[] =
    "font-family: 'Minecraft Rus'; font-size: 14px; background-color: #002020; "
    "border: 1px solid black; line-height: 2; color: white;";

inline constexpr char radio_button_style[] =
    "font-family: 'Minecraft Rus'; font-size: 14px; color: white;";

// The two install button styles differ only in background colour and in the active one's hover
// rule; the licence screen swaps them as it enables and disables the button.
inline constexpr char install_button_style_active[] =
    "QPushButton { width: 300px; outline: 0; font-family: 'Minecraft Rus'; font-size: 24px; "
    "font-weight: bold; font-style: normal; text-align: center; color: white; "
    "background-color: #168b4c; border: solid 2px black; border-radius: 5px; } "
    "QPushButton:hover { color: #263333; }";

inline constexpr char install_button_style_not_active[] =
    "QPushButton { width: 300px; outline: 0; font-family: 'Minecraft Rus'; font-size: 24px; "
    "font-weight: bold; font-style: normal; text-align: center; color: white; "
    "background-color: #263333; border: solid 2px black; border-radius: 5px; }";

inline constexpr char progress_bar_stylesheet[] =
    "#ProgressBar { border: 2px solid gold; padding: 4px; border-radius: 1px; background-color: #002020; } "
    "#ProgressBar::chunk { background-color: gold; border-radius: 1px; }";

} // namespace styles
