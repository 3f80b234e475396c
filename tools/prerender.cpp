// Renders the main page's pictures when the program is built and writes them as a C++ table
// (prerendered.h), so the program shows them without decoding anything.
//   prerender OUTPUT.cpp {icon|scaled} RESOURCE FILE WIDTH HEIGHT DPR_PERCENT ...
// RESOURCE is the name the program asks for (":/img/x.svg"), FILE the source it is read from.
#include "picturerender.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || (args.size() - 2) % 6 != 0) {
        std::fprintf(stderr,
                     "usage: prerender OUTPUT.cpp {icon|scaled} RESOURCE FILE WIDTH "
                     "HEIGHT DPR_PERCENT ...\n");
        return 2;
    }
    QSaveFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "prerender: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QTextStream text(&out);
    text << "// Written by tools/prerender.cpp when the program is built; do not edit.\n"
            "#include \"prerendered.h\"\n\nnamespace {\n";
    QString table;
    int count = 0;
    for (int i = 2; i < args.size(); i += 6) {
        const QString kind = args.at(i);
        const QString resource = args.at(i + 1);
        const QString file = args.at(i + 2);
        const QSize size(args.at(i + 3).toInt(), args.at(i + 4).toInt());
        const int dprPercent = args.at(i + 5).toInt();
        if ((kind != QLatin1String("icon") && kind != QLatin1String("scaled")) || size.isEmpty()
            || dprPercent <= 0 || (kind == QLatin1String("scaled") && dprPercent != 100)) {
            std::fprintf(stderr, "prerender: bad entry for %s\n", qPrintable(resource));
            return 2;
        }
        const bool icon = kind == QLatin1String("icon");
        const QImage image = (icon ? PictureRender::iconImage(file, size, dprPercent / 100.0)
                                   : PictureRender::scaledImage(file, size))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            std::fprintf(stderr, "prerender: %s renders to nothing\n", qPrintable(file));
            return 1;
        }
        text << "const std::uint32_t picture" << count << "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                text << ((x + y * image.width()) % 12 == 0 ? "\n" : " ") << "0x"
                     << QString::number(row[x], 16) << ",";
        }
        text << "\n};\n";
        table += QStringLiteral("    { \"%1\", PrerenderedPicture::%2, %3, %4, %5, %6, %7, "
                                "picture%8 },\n")
                     .arg(resource, icon ? QStringLiteral("Icon") : QStringLiteral("Scaled"))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(dprPercent)
                     .arg(image.width())
                     .arg(image.height())
                     .arg(count);
        ++count;
    }
    text << "} // namespace\n\nconst PrerenderedPicture prerenderedPictures[] = {\n"
         << table << "};\nconst int prerenderedPictureCount = " << count << ";\n";
    text.flush();
    if (!out.commit()) {
        std::fprintf(stderr, "prerender: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
