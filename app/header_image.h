#pragma once
// The picture across the top of the program's information dialogs: the program's
// icon and name on the program's colours, with the dialog's subject below the name.
// It is drawn for the size it has, so it stays sharp at every scale.

#include <QString>
#include <QWidget>

class QDialog;
class QVBoxLayout;

namespace vellumite {

class THeaderImage : public QWidget {
    Q_OBJECT
public:
    explicit THeaderImage(const QString& aSubject, QWidget* aParent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    QString fSubject;
};

// The program's icon (from the icon theme when installed there, else the copy the
// program carries).
QIcon ProgramIcon();

// The page of an information dialog: a panel in the window colour filling the
// dialog's top, with the header picture on it. What goes below the picture is added
// to Layout; the dialog's own layout (the dialog's layout()) takes the buttons below
// the panel.
struct TInformationPage {
    QWidget* Panel = nullptr;
    THeaderImage* Header = nullptr;
    QVBoxLayout* Layout = nullptr;
};
TInformationPage AddInformationPage(QDialog& aDialog, const QString& aSubject);

} // namespace vellumite
