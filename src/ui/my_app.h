#pragma once

#include <QWidget>

class PageMain;

// The program's single window: frameless (the main page draws its own title bar),
// 1024 x 576 at start, centred, never smaller, holding the home page.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);

    static constexpr QSize kStartSize{1024, 576};

    // Applies the window options in their order, then shows and focuses the window.
    void showAndFocus();

    PageMain *home() const { return m_home; }

private:
    PageMain *m_home = nullptr;
};
