/*
 * Qt style sheet texts for the installer's labels, group boxes, path field, button and check
 * boxes, each kept as an inline constexpr character array, so every file that includes the header
 * shares one definition and none needs initialising at start-up.
 */
#pragma once

// Style sheets named for the Windows screens; the common and Unix screens use some of them too,
// so they are part of every build.
namespace windows_styles {

inline constexpr char install_path_label_style[] =
    "font-family: 'Minecraft Rus'; font-size: 24px; font-weight: bold; font-style: normal; "
    "text-align: center; color: white;";

// The QGroupBox selector limits the background and border to the box itself, so the labels and
// fields placed inside it do not take them.
inline constexpr char group_box_style[] =
    "QGroupBox { background-color: #363636; border: 2px solid #000000; border-radius: 5px; padding: 10px; }";

inline constexpr char selected_directory_style[] =
    "background-color: #363636; font-family: 'Minecraft Rus'; font-size: 14px; color: white; "
    "border: 2px solid #168b4c;";

inline constexpr char select_directory_button_style[] =
    "color: white; background-color: #263333; border: 1px black; font-family: 'Minecraft Rus'; "
    "font-size: 16px; font-weight: bold; font-style: normal; text-align: center; border-radius: 5px;";

inline constexpr char select_icon_group_box_style[] =
    "QGroupBox { background-color: #363636; border: 1px solid gold; border-radius: 5px; padding: 10px; }";

// Apart from the colour, this matches install_path_label_style.
inline constexpr char select_icons_label_style[] =
    "font-family: 'Minecraft Rus'; font-size: 24px; font-weight: bold; font-style: normal; "
    "text-align: center; color: gold;";

inline constexpr char checkbox_style[] =
    "font-family: 'Minecraft Rus'; font-size: 16px; font-weight: bold; font-style: normal; "
    "text-align: center; color: gold;";

// Apart from the colour, this matches checkbox_style.
inline constexpr char fact_style[] =
    "font-family: 'Minecraft Rus'; font-size: 16px; font-weight: bold; font-style: normal; "
    "text-align: center; color: white;";

} // namespace windows_styles
