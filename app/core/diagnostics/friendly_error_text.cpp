#include "core/diagnostics/friendly_error_text.h"

#include <QStringList>

#include <array>

namespace varnek::friendly_error {
namespace {

constexpr int kMaxAppFrames = 6;
constexpr int kMaxRawFrames = 12;
constexpr int kMaxPlainLines = 12;

// The runtime's header of a stack printed without symbol names: process, system, build
// and the two load-address lines.
bool isBannerLine(const QString& line)
{
    static const std::array<QLatin1String, 6> prefixes = {
        QLatin1String("***"),
        QLatin1String("pid:"),
        QLatin1String("os:"),
        QLatin1String("build_id:"),
        QLatin1String("isolate_dso_base:"),
        QLatin1String("isolate_instructions:"),
    };
    for (const auto& prefix : prefixes) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

QStringList nonEmptyLines(const QString& text)
{
    QStringList lines;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

bool isStorageFull(const QString& errorText)
{
    const QString t = errorText.toLower();
    return t.contains(QLatin1String("4874")) || t.contains(QLatin1String("disk i/o error"))
           || t.contains(QLatin1String("no space")) || t.contains(QLatin1String("full"));
}

QString appFrames(const QString& stackTrace)
{
    const QStringList lines = nonEmptyLines(stackTrace);

    QStringList kept;
    for (const QString& line : lines) {
        // The app's source root, or the project's earlier one.
        qsizetype at = line.indexOf(QLatin1String("varnek/"));
        if (at < 0)
            at = line.indexOf(QLatin1String("pos_tarvel/"));
        if (at < 0)
            continue;
        kept.append(line.mid(at).trimmed());
        if (kept.size() == kMaxAppFrames)
            break;
    }
    if (!kept.isEmpty())
        return kept.join(QLatin1Char('\n'));

    QStringList banner;
    QStringList frames;
    for (const QString& line : lines) {
        if (frames.isEmpty() && isBannerLine(line)) {
            banner.append(line);
        } else if (line.startsWith(QLatin1Char('#'))) {
            frames.append(line);
            if (frames.size() == kMaxRawFrames)
                break;
        }
    }
    if (banner.isEmpty() && frames.isEmpty())
        return lines.mid(0, kMaxPlainLines).join(QLatin1Char('\n'));
    return (banner + frames).join(QLatin1Char('\n'));
}

QString message(const QString& errorText)
{
    if (isStorageFull(errorText))
        return QStringLiteral(
            "⚠️ مساحة التخزين في الجهاز ممتلئة تماماً!\n"
            "يرجى تفريغ بعض المساحة وحذف الملفات غير الضرورية من إعدادات التابلت.");
    return QStringLiteral("حدث خطأ غير متوقع في هذه الشاشة.\nارجع للخلف أو أعد فتح الصفحة.");
}

QString detailText(const FailedViewDetails& details)
{
    const QString firstLine = details.errorText.section(QLatin1Char('\n'), 0, 0);
    return QStringLiteral("الموقع:\n") + appFrames(details.stackTrace) + QStringLiteral("\n\n")
           + firstLine;
}

} // namespace varnek::friendly_error
