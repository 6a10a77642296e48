#pragma once

#include <QObjectList>
#include <QStringList>

class QWidget;

// The one process-wide scaler that rescales the kit widgets under a root
// widget once the root's form is built. The caller passes the factor (the
// screen factor in this program). Kinds are picked by their meta-object class
// name and a cast to the kit class, so plain Qt labels, buttons, text edits
// and combo boxes are never touched.
//
// Each kit widget reads its base sizes only once, so calling an operation
// again on the same root applies the new factor to the original sizes; it
// never compounds.
class ResolutionScaler {
public:
    static ResolutionScaler *instance();

    // Every VLabel: font size = base size x factor, truncated.
    void rescaleAllLabels(QWidget *root, float factor);
    // The same operation under the name the picker's forms use.
    void rescaleLabels(QWidget *root, float factor) { rescaleAllLabels(root, factor); }
    // Every VPushButton: font size (and corner radius in proportion).
    void rescaleButtons(QWidget *root, float factor);
    void rescaleLineEdits(QWidget *root, float factor);
    void rescalePlainTextEdits(QWidget *root, float factor);
    // Size every push button to (width x factor, height x factor), truncated;
    // fixButtonSizes() fixes minimum and maximum size to it.
    void resizeButtons(QWidget *root, int width, int height, float factor);
    void fixButtonSizes(QWidget *root, int width, int height, float factor);
    // Gives every VPushButton the kit's default look.
    void applyDefaultButtonStyle(QWidget *root);
    // Runs the style pass of every VCombobox.
    void applyComboStyles(QWidget *root);
    // Regenerates the style sheet of every widget whose class name one of
    // classNames contains, with its pixel lengths scaled to the screen.
    void rebuildStyleSheets(QWidget *root, const QStringList &classNames);
    // Pixel size 1 to 299 and weight; any other size changes nothing.
    void setWidgetFont(QWidget *widget, int pixelSize, int weight);

    // The root's direct children, then the descendants of each child in
    // turn; widgets and other objects alike.
    static QObjectList descendants(QObject *root);

private:
    ResolutionScaler() = default;
};
