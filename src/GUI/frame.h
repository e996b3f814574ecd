#pragma once

#include <QSize>
#include <QString>

class QMainWindow;

// What every screen shares: the assets that ship inside the executable, the frame each screen
// builds first (font, icon, title, background, logo) and the switch from one screen to the next.
namespace frame {

inline constexpr QSize tall_screen_size{800, 670};
inline constexpr QSize short_screen_size{800, 430};

// The path of a shipped asset ("bg-black.png", "EULA.txt").
QString static_path(const QString &file_name);

// A text file as UTF-8 with every line end turned into "\n". A file that is missing, unreadable,
// empty or not valid UTF-8 gives `missing_message` instead, so a screen never shows an empty box.
QString read_text_file(const QString &path, const QString &missing_message);

// A shipped text file, read as read_text_file() reads it.
QString read_static_text(const QString &file_name, const QString &missing_message);

// Builds the frame of a screen of the given size.
void build(QMainWindow &window, QSize size);

// Decodes the frame's images (window icon, background, logo) ahead of the first screen. QPixmap
// keeps what it loads from a file in QPixmapCache, where build() then finds them, so start-up
// can have this done while another thread is still busy.
void preload_images();

// Opens `next` as a top-level window of its own and schedules `current`'s destruction.
void switch_screen(QMainWindow &current, QMainWindow *next);

} // namespace frame
