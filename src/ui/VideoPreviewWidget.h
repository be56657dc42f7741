#pragma once

#include <QImage>
#include <QWidget>

// Shows the newest frame of a capture session or media player, scaled to fit with its aspect ratio kept, on black.
// Connect the producer's frameReady to setFrame.
class VideoPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit VideoPreviewWidget(QWidget* parent = nullptr);

    QImage frame() const { return m_frame; }
    QSize sizeHint() const override;

public slots:
    void setFrame(const QImage& frame);
    void clear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
};
