#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Keeps what the kit gave a widget (its font, its text colour, its symbol) in
// step with the application: each is applied at once and again whenever the
// application's font or palette changes. One binding per widget, found by
// of(); it lives as the widget's child.
class StyleBinding : public QObject {
    Q_OBJECT

public:
    static StyleBinding& of(QWidget* widget);

    void setFontApplier(std::function<void()> apply);
    void setColorApplier(std::function<void()> apply);
    void setSymbolApplier(std::function<void()> apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit StyleBinding(QWidget* widget);
    ~StyleBinding() override;
    // Every binding hears of a new application font: a widget inside a window
    // is told nothing when its own font is set explicitly.
    static void applyFonts();
    friend class FontWatch;

    std::function<void()> font_;
    std::function<void()> color_;
    std::function<void()> symbol_;
    bool applyingColors_ = false;
};
