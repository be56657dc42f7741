// Writes the fuzzer's seed corpus: the test files of every kind (good in every syntax, hostile, truncated).
#include "support/DicomVariants.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    int written = 0;
    for (const auto& files : {variants::goodFiles(), variants::hostileFiles(), variants::truncatedFiles()}) {
        for (const variants::DicomFile& f : files) {
            QFile out(folder.filePath(f.name + QStringLiteral(".dcm")));
            if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size())
                return 1;
            ++written;
        }
    }
    std::printf("%d seed files in %s\n", written, argv[1]);
    return 0;
}
