#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

// Shows the newest frame of a capture session or media player, scaled to fit with its aspect ratio kept, on black.
// Connect the producer's frameReady to setFrame. With no frame it can say why (a source that did not start).
class VideoPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit VideoPreviewWidget(QWidget* parent = nullptr);

    QImage frame() const { return m_frame; }
    QString notice() const { return m_notice; }
    QSize sizeHint() const override;
    // Shows at most one frame per interval (0, the default: every frame). A frame that comes sooner waits for the
    // interval's end, and only the newest waiting one is shown then.
    void setRepaintInterval(int ms);

public slots:
    void setFrame(const QImage& frame);
    void clear();
    void showNotice(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void display(const QImage& frame);
    void intervalEnded();

    QImage m_frame;
    QImage m_waiting;
    QTimer m_interval;
    QString m_notice;
};
