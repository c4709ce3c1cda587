// make_glyphs [font.ttf] [output.inc]: renders the printable ASCII characters " " to "~" of a
// monospace font into the two glyph cells of the stamped data bands (16 rows with advance 10, 32
// rows with advance 20) and writes them as text tables, one character per pixel ('.' = 0, then '1'
// to '9' and 'A' to 'F' = 1 to 15 sixteenths of full white). The largest pixel size is taken whose
// ink keeps one clear row above and below in the cell and whose advance fits the cell's advance.
#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kFirst = 32;
constexpr int kLast = 126;

struct Cell {
    const char* name;
    int height;
    int advance;
};

struct Fit {
    double pixelSize = 0;
    double ascent = 0;  // ink above the baseline, pixels
};

// Ink extent of every printable glyph at a pixel size: highest point above and lowest below the
// baseline.
void inkExtent(QRawFont& font, double& above, double& below)
{
    above = below = 0;
    for (int c = kFirst + 1; c <= kLast; ++c) {
        const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(c)));
        if (glyphs.isEmpty())
            continue;
        const QRectF box = font.pathForGlyph(glyphs.first()).boundingRect();
        above = std::max(above, -box.top());
        below = std::max(below, box.bottom());
    }
}

Fit fitCell(const QString& fontFile, const Cell& cell)
{
    Fit best;
    for (double size = 4; size <= 64; size += 0.25) {
        QRawFont font(fontFile, size, QFont::PreferVerticalHinting);
        const QList<quint32> m = font.glyphIndexesForString(QStringLiteral("M"));
        const double advance = font.advancesForGlyphIndexes(m).first().x();
        double above = 0, below = 0;
        inkExtent(font, above, below);
        if (advance > cell.advance || std::ceil(above) + std::ceil(below) > cell.height - 2)
            break;
        best = {size, above};
    }
    return best;
}

char levelChar(int level) { return level == 0 ? '.' : "0123456789ABCDEF"[level]; }

void writeCell(QTextStream& out, const QString& fontFile, const Cell& cell)
{
    const Fit fit = fitCell(fontFile, cell);
    QRawFont font(fontFile, fit.pixelSize, QFont::PreferVerticalHinting);
    const double baseline = 1 + std::ceil(fit.ascent);
    const QList<quint32> m = font.glyphIndexesForString(QStringLiteral("M"));
    const double left = (cell.advance - font.advancesForGlyphIndexes(m).first().x()) / 2;

    out << "\n// " << cell.height << "-row cells, advance " << cell.advance << ": pixel size " << fit.pixelSize
        << ", baseline " << baseline << " rows from the top.\n";
    out << "static const char* const " << cell.name << "[" << (kLast - kFirst + 1) * cell.height << "] = {\n";
    for (int c = kFirst; c <= kLast; ++c) {
        QImage image(cell.height, cell.height, QImage::Format_Grayscale8);
        image.fill(0);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QGlyphRun run;
            run.setRawFont(font);
            run.setGlyphIndexes(font.glyphIndexesForString(QString(QChar(c))));
            run.setPositions({QPointF(left, baseline)});
            p.setPen(Qt::white);
            p.drawGlyphRun(QPointF(0, 0), run);
        }
        out << "    // '" << (c == '\\' ? QStringLiteral("backslash") : QString(QChar(c))) << "' (" << c << ")\n";
        for (int y = 0; y < cell.height; ++y) {
            QByteArray row;
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < cell.height; ++x)
                row += levelChar((line[x] * 15 + 127) / 255);
            out << "    \"" << row << "\",\n";
        }
    }
    out << "};\n";
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString fontFile =
        args.size() > 1 ? args[1] : QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    const QString outFile = args.size() > 2 ? args[2] : QStringLiteral("video/StampGlyphData.inc");
    if (!QRawFont(fontFile, 16).isValid()) {
        std::fprintf(stderr, "make_glyphs: cannot load %s\n", qPrintable(fontFile));
        return 2;
    }
    QFile file(outFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "make_glyphs: cannot write %s\n", qPrintable(outFile));
        return 2;
    }
    QTextStream out(&file);
    out << "// Stamping glyphs rendered by tools/make_glyphs from DejaVu Sans Mono (free licence); do not\n"
           "// edit. Characters \" \" (32) to \"~\" (126) in code order, each as its rows top to bottom, one\n"
           "// character per pixel: '.' = 0, '1' to '9' and 'A' to 'F' = 1 to 15 (value x 17).\n";
    writeCell(out, fontFile, {"kSmallGlyphRows", 16, 10});
    writeCell(out, fontFile, {"kLargeGlyphRows", 32, 20});
    return 0;
}
