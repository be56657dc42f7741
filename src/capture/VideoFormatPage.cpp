/*
 * Three lists that narrow each other: pixel format labels, then the sizes offered with the
 * selected label, then the rates offered with that label and size. matching() filters m_offered by
 * the texts currently shown, and chosen() is its first result when all three filter. Changing the
 * format list refills sizes, which refills rates; changing the size refills rates. The lists hold
 * each label once, so offered formats that share all three labels show as one entry.
 */
#include "capture/VideoFormatPage.h"

#include "ui/Named.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using platform::VideoFormat;

namespace {

QString typeLabel(const VideoFormat& f)
{
    // Every JPEG format shares the one label "MJPEG"; other formats show their pixel format name.
    return f.mediaType == VideoFormat::kJpeg ? QStringLiteral("MJPEG") : f.pixelFormat;
}

QString rateLabel(const VideoFormat& f)
{
    const QString label = f.rateLabel();
    // An empty rate label is shown as a readable text, and matching() compares against that same
    // text.
    return label.isEmpty() ? QStringLiteral("device's own") : label;
}

void addOnce(QComboBox* box, const QString& text)
{
    // Keeps each label once in a list.
    if (box->findText(text) < 0)
        box->addItem(text);
}

}

VideoFormatPage::VideoFormatPage(AppContext&) : QDialog(nullptr)
{
    setObjectName("VideoFormatPage");
    setWindowTitle("Format");
    cboFormat = named(new QComboBox(this), "cboFormat");
    cboSize = named(new QComboBox(this), "cboSize");
    cboRate = named(new QComboBox(this), "cboRate");
    cmdOk = named(new QPushButton("OK", this), "cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = named(new QPushButton("Cancel", this), "cmdCancel");

    auto* fields = new QFormLayout;
    fields->addRow("Pixel format:", cboFormat);
    fields->addRow("Size:", cboSize);
    fields->addRow("Frame rate:", cboRate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(cboFormat, &QComboBox::currentIndexChanged, this, &VideoFormatPage::fillSizes);
    connect(cboSize, &QComboBox::currentIndexChanged, this, &VideoFormatPage::fillRates);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VideoFormatPage::setFormats(const QString& caption, std::vector<VideoFormat> offered,
                                 const std::optional<VideoFormat>& current)
{
    setWindowTitle(caption);
    m_offered = std::move(offered);
    {
        // Blocked while the list is refilled, so fillSizes() runs once, below, instead of once per
        // added item.
        const QSignalBlocker block(cboFormat);
        cboFormat->clear();
        for (const VideoFormat& f : m_offered)
            addOnce(cboFormat, typeLabel(f));
        cboFormat->setCurrentIndex(m_offered.empty() ? -1 : 0);
    }
    fillSizes();
    // A current format that is not offered leaves the first entries selected.
    if (current)
        select(*current);
    // OK cannot be pressed when nothing is offered.
    cmdOk->setEnabled(!m_offered.empty());
}

bool VideoFormatPage::select(const VideoFormat& format)
{
    const auto it = std::find(m_offered.begin(), m_offered.end(), format);
    if (it == m_offered.end())
        return false;
    // Setting the format text fires fillSizes(), which refills sizes and rates, so the format must
    // be set before the size, and the size before the rate.
    cboFormat->setCurrentText(typeLabel(*it));
    cboSize->setCurrentText(it->sizeLabel());
    cboRate->setCurrentText(rateLabel(*it));
    return true;
}

std::vector<VideoFormat> VideoFormatPage::matching(bool bySize, bool byRate) const
{
    std::vector<VideoFormat> result;
    for (const VideoFormat& f : m_offered)
        if (typeLabel(f) == cboFormat->currentText() && (!bySize || f.sizeLabel() == cboSize->currentText())
            && (!byRate || rateLabel(f) == cboRate->currentText()))
            result.push_back(f);
    return result;
}

void VideoFormatPage::fillSizes()
{
    // Blocked so fillRates() runs once, explicitly, after the sizes are in.
    const QSignalBlocker block(cboSize);
    cboSize->clear();
    for (const VideoFormat& f : matching(false, false))
        addOnce(cboSize, f.sizeLabel());
    cboSize->setCurrentIndex(cboSize->count() ? 0 : -1);
    fillRates();
}

void VideoFormatPage::fillRates()
{
    cboRate->clear();
    for (const VideoFormat& f : matching(true, false))
        addOnce(cboRate, rateLabel(f));
    cboRate->setCurrentIndex(cboRate->count() ? 0 : -1);
}

std::optional<VideoFormat> VideoFormatPage::chosen() const
{
    const std::vector<VideoFormat> found = matching(true, true);
    // Several offered formats can match all three labels; the first of them in the offered order
    // is returned.
    if (found.empty())
        return std::nullopt;
    return found.front();
}
