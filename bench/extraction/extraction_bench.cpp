// Runs one measured operation of the installer for bench/extraction/run.sh:
//   extraction_bench unpack-zip <archive> <destination>
//   extraction_bench unpack-tgz <archive> <destination>
//   extraction_bench tree-size <directory>
#include "utils/archive/archive_extractor.h"
#include "utils/directory_size.h"
#include "utils/install_error.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

// Exit status 0 means the operation finished, 1 means it threw (the reason goes to stderr), and 2
// means the arguments matched no mode.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    try {
        // A mode runs only with its exact argument count; any other count falls through to the
        // usage line. For example, "unpack-tgz a.tgz out" selects GzipTar.
        if (arguments.size() == 4 && (arguments[1] == u"unpack-zip" || arguments[1] == u"unpack-tgz")) {
            const auto format = arguments[1] == u"unpack-zip" ? ArchiveExtractor::Format::Zip : ArchiveExtractor::Format::GzipTar;
            ArchiveExtractor(arguments[2], format).extract_to(arguments[3]);
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == u"tree-size") {
            // Prints the tree's size as one decimal number on its own line.
            std::printf("%ju\n", get_tree_size(QFileInfo(arguments[2]).filesystemFilePath()));
            return 0;
        }
    } catch (const InstallError &error) {
        std::fprintf(stderr, "%s (%s)\n", error.what(), error.detail().toUtf8().constData());
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: extraction_bench unpack-zip|unpack-tgz <archive> <destination> | tree-size <directory>\n");
    return 2;
}
