/*
 * Turns a ribbon model into widgets: a tab row with the application menu and small buttons, and
 * below it one page of large buttons per tab. MakeControl gives each button an action tied to its
 * command, and the updater is bound to the actions whose state follows the command. Each group
 * exists twice, as a full box and as a folded button with a popup copy, and FitPages chooses
 * between the two whenever the width changes. Drop-down lists are filled from the list source just
 * before they open. While the ribbon is minimised, a tab click brings the page area out and a
 * command run from the ribbon's controls puts it away.
 */
#include "shell/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include "core/CommandRegistry.h"
#include "display/ui/LayoutPickerPopup.h"
#include "shell/ui/CommandUpdater.h"

// A static library's resources are registered by hand (outside any namespace).
static void LoadRibbonImages() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(ribbon);
        return true;
    }();
    (void)loaded;
}

namespace kestrel {
namespace {

// Buttons and menu actions carry their command id in this dynamic property; IdOf and ActionOf find
// them by it.
constexpr const char* kIdProperty = "ribbonCommandId";
constexpr int kTooltipDelayMs = 900;
constexpr int kTooltipMargin = 2;
constexpr int kTooltipMaxWidth = 180;

// The ribbon's controls wait a little longer before their tooltip shows.
class CRibbonControlStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return kTooltipDelayMs;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One for every ribbon, owned by the application: widgets taken out of a popup while the ribbon
// goes still look at their style.
QStyle* RibbonControlStyle() {
    // Made on the first call, so the application object must exist by then: as the parent it
    // deletes the style at its own end.
    static QStyle* const style = [] {
        auto* made = new CRibbonControlStyle;
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return style;
}

QPixmap RibbonImage(int number) {
    return QPixmap(QStringLiteral(":/ribbon/%1.png").arg(number));
}

// Images that are glyphs, drawn in the colour of their button's text.
bool IsGlyph(const RibbonControl& control) {
    return control.image == RibbonModel::kMinimizeStripImage;
}

// The picture's shape in one colour, its edges' transparency kept.
QPixmap InColour(const QPixmap& picture, const QColor& colour) {
    QImage tinted(picture.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(picture.devicePixelRatio());
    // The whole image is filled with the colour first; DestinationIn then keeps that fill only as
    // far as the picture is opaque, so a half transparent edge pixel ends up as the colour at half
    // strength.
    tinted.fill(colour);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawPixmap(0, 0, picture);
    // The painter must let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(tinted);
}

QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("RibbonSeparator"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// "Caption" in bold over the prompt, as the ribbon's tooltips read.
QString TooltipText(const QString& caption, const QString& prompt) {
    QString text = QStringLiteral("<b>%1</b>").arg(caption.toHtmlEscaped());
    // A prompt that only repeats the caption is left out. Both texts are escaped because the
    // tooltip is rich text, where a "<" would otherwise start a tag.
    if (!prompt.isEmpty() && prompt != caption) {
        text += QStringLiteral("<br>%1").arg(prompt.toHtmlEscaped());
    }
    return QStringLiteral("<div style=\"max-width: 180px\">%1</div>").arg(text);
}

}  // namespace

CRibbonBar::CRibbonBar(const RibbonModel& model, CCommandRegistry& commands,
                       CCommandUpdater& updater, ListSource lists, QWidget* parent)
    : QWidget(parent),
      m_commands(commands),
      m_updater(updater),
      m_lists(std::move(lists)),
      m_pStyle(RibbonControlStyle()) {
    LoadRibbonImages();
    setObjectName(QStringLiteral("Ribbon"));
    // Plain containers paint a style sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tab row comes first because it creates m_pTabs, which the connections at the end need.
    layout->addWidget(MakeTabRow(model));

    // Buttons keep their size; a window too narrow for a page folds its groups (FitPages), and
    // what still does not fit is cut off at the right rather than squeezing the captions or
    // making the window wider.
    m_pPageArea = new QScrollArea(this);
    m_pPageArea->setObjectName(QStringLiteral("RibbonPageArea"));
    m_pPageArea->setFrameShape(QFrame::NoFrame);
    m_pPageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPageArea->setWidgetResizable(true);
    m_pPages = new QStackedWidget(m_pPageArea);
    m_pPages->setObjectName(QStringLiteral("RibbonPages"));
    // Pages are added in the order of the tabs, so a tab's index is also its page's index in the
    // stack and in m_pages.
    for (const RibbonTab& tab : model.tabs) {
        m_pPages->addWidget(MakePage(tab));
    }
    m_pPageArea->setWidget(m_pPages);
    m_pPageArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The stack's size hint covers its largest page, so the ribbon keeps one height whichever tab
    // is chosen.
    m_pPageArea->setFixedHeight(m_pPages->sizeHint().height());
    layout->addWidget(m_pPageArea);
    connect(m_pTabs, &QTabBar::currentChanged, m_pPages, &QStackedWidget::setCurrentIndex);
    // This signal also comes for a click on the tab that is already current, which currentChanged
    // does not report.
    connect(m_pTabs, &QTabBar::tabBarClicked, this, &CRibbonBar::OnTabClicked);
}

QWidget* CRibbonBar::MakeTabRow(const RibbonModel& model) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("RibbonTabRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);

    auto* appButton = new QToolButton(row);
    appButton->setObjectName(QStringLiteral("RibbonApplicationButton"));
    const QPixmap appImage = RibbonImage(RibbonModel::kApplicationImage);
    appButton->setIcon(appImage);
    appButton->setIconSize(appImage.size());
    appButton->setText(QString::fromStdString(model.applicationMenuCaption));
    // The "&" marks the access key in the button's text; a tooltip would show it as a plain
    // character.
    appButton->setToolTip(QString::fromStdString(model.applicationMenuCaption).remove('&'));
    appButton->setAutoRaise(true);
    m_pAppMenu = new QMenu(appButton);
    appButton->setMenu(m_pAppMenu);
    appButton->setPopupMode(QToolButton::InstantPopup);
    FillApplicationMenu(model);
    layout->addWidget(appButton);

    auto* quickAccess = new QWidget(row);
    quickAccess->setObjectName(QStringLiteral("RibbonQuickAccess"));
    quickAccess->setAttribute(Qt::WA_StyledBackground);
    auto* quickLayout = new QHBoxLayout(quickAccess);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    quickLayout->setSpacing(0);
    for (const RibbonControl& control : model.quickAccess) {
        QToolButton* button = MakeControl(control, false, quickAccess);
        Place(button, control);
        quickLayout->addWidget(button);
    }
    layout->addWidget(quickAccess);

    m_pTabs = new QTabBar(row);
    m_pTabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_pTabs->setDrawBase(false);
    m_pTabs->setExpanding(false);
    for (const RibbonTab& tab : model.tabs) {
        m_pTabs->addTab(QString::fromStdString(tab.caption));
    }
    layout->addWidget(m_pTabs);
    // The stretch pushes the controls that follow to the right end of the row.
    layout->addStretch(1);
    for (const RibbonControl& control : model.tabRow) {
        if (control.beginsGroup) {
            layout->addWidget(Separator(row));
        }
        QToolButton* button = MakeControl(control, false, row);
        Place(button, control);
        layout->addWidget(button);
    }
    return row;
}

void CRibbonBar::FillApplicationMenu(const RibbonModel& model) {
    for (const RibbonListItem& item : model.applicationMenu) {
        if (item.beginsGroup) {
            m_pAppMenu->addSeparator();
        }
        // "Caption\tKey": the key works while the menu is closed too.
        const QStringList parts = QString::fromStdString(item.caption).split('\t');
        // A caption such as "Open\tCtrl+O" gives the text "Open" and the shortcut Ctrl+O; one
        // without a tab gives the text alone.
        auto* action = new QAction(parts.front(), m_pAppMenu);
        action->setProperty(kIdProperty, item.id);
        m_updater.Bind(action, item.id);
        if (parts.size() > 1) {
            action->setShortcut(QKeySequence(parts.back()));
            // The ribbon holds the action as well as the menu, which ties the shortcut to the
            // ribbon's window.
            addAction(action);
        }
        m_pAppMenu->addAction(action);
    }
}

// Lays out a tab's groups from left to right, each full box directly followed by its folded
// button, of which FitPages shows one at a time.
QWidget* CRibbonBar::MakePage(const RibbonTab& tab) {
    auto* page = new QWidget(m_pPages);
    page->setObjectName(QStringLiteral("RibbonPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    PageGroups groups;
    groups.page = page;
    for (const RibbonGroup& group : tab.groups) {
        if (layout->count() > 0) {
            layout->addWidget(Separator(page));
        }
        QWidget* box = MakeGroup(group, page, nullptr);
        QToolButton* folded = MakeFoldedGroup(group, page);
        folded->hide();
        layout->addWidget(box);
        layout->addWidget(folded, 0, Qt::AlignTop);
        // The two lists grow together: entry i of one stands for the same group as entry i of the
        // other, and FitPages relies on that.
        groups.groups.push_back(box);
        groups.folded.push_back(folded);
    }
    layout->addStretch(1);
    m_pages.push_back(std::move(groups));
    return page;
}

// Builds a group's box for a page when popup is null, or the copy inside a folded group's popup
// when it is given. The controls are made alike; only their bookkeeping and the closing of the
// popup differ.
QWidget* CRibbonBar::MakeGroup(const RibbonGroup& group, QWidget* parent, QMenu* popup) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("RibbonGroup"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(1);
    for (const RibbonControl& control : group.controls) {
        // A separator is drawn only between controls, so the mark on a group's first control has
        // no effect.
        if (control.beginsGroup && !controls->isEmpty()) {
            controls->addWidget(Separator(box));
        }
        QToolButton* button = MakeControl(control, true, box);
        if (popup == nullptr) {
            Place(button, control);
        } else {
            // Copies stay out of m_controls, so ControlsOf and ActionOf answer with the page's own
            // buttons, while UpdateTexts still reaches the copies through these two lists.
            m_copies.push_back(button);
            m_copied.push_back(control);
            // A command run from the copy puts the group away again.
            connect(button->defaultAction(), &QAction::triggered, popup, &QMenu::close);
            // A drop-down's command runs from its list, not from the button's action, so the list
            // has to close the popup too.
            if (QMenu* list = button->menu()) {
                connect(list, &QMenu::triggered, popup, &QMenu::close);
            }
            // The gallery reports a choice by its own signal and needs its own connection.
            if (auto* gallery = qobject_cast<CLayoutPickerPopup*>(button->menu())) {
                connect(gallery, &CLayoutPickerPopup::cellChosen, popup, &QMenu::close);
            }
        }
        controls->addWidget(button, 0, Qt::AlignTop);
    }
    layout->addLayout(controls, 1);
    auto* caption = new QLabel(QString::fromStdString(group.caption), box);
    caption->setObjectName(QStringLiteral("RibbonGroupCaption"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    return box;
}

QToolButton* CRibbonBar::MakeFoldedGroup(const RibbonGroup& group, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("RibbonFoldedGroup"));
    button->setStyle(m_pStyle);
    button->installEventFilter(this);  // its tooltip
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setIconSize({kLargeImage, kLargeImage});
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QString caption = QString::fromStdString(group.caption);
    button->setText(caption);
    button->setToolTip(TooltipText(caption, QString()));
    // The folded button borrows the picture of the group's first control that has one; without any
    // it shows its caption only.
    for (const RibbonControl& control : group.controls) {
        if (control.image != 0) {
            button->setIcon(Icon(control));
            break;
        }
    }
    auto* popup = new QMenu(button);
    auto* copy = new QWidgetAction(popup);
    // MakeGroup needs the popup both as the parent and as the target of its close connections, so
    // the menu is made before its content.
    copy->setDefaultWidget(MakeGroup(group, popup, popup));
    popup->addAction(copy);
    button->setMenu(popup);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// The model's caption wins; an empty one falls back to the command's tooltip text, and a command
// without texts gives an empty caption.
QString CRibbonBar::Caption(const RibbonControl& control) const {
    if (!control.caption.empty()) {
        return QString::fromStdString(control.caption);
    }
    const CommandText* text = m_commands.Text(control.id);
    return text != nullptr ? QString::fromStdString(text->tooltip) : QString();
}

QIcon CRibbonBar::Icon(const RibbonControl& control) const {
    if (control.image == 0) {
        return {};
    }
    QPixmap image = RibbonImage(control.image);
    // The strip's height is the side of one image: in a 96 by 16 strip, index 2 takes the 16 by 16
    // square that starts at x = 32.
    if (image.width() > image.height()) {  // a strip of square images
        const int side = image.height();
        image = image.copy(control.imageIndex * side, 0, side, side);
    }
    QIcon icon(image);
    // The second picture is stored for the "on" state, so the button changes pictures by itself
    // when its action is checked.
    if (control.checkedImage != 0) {
        icon.addPixmap(RibbonImage(control.checkedImage), QIcon::Normal, QIcon::On);
    }
    return icon;
}

// Makes a button whose action carries its texts, picture and state. The caller registers it,
// through Place or as a copy, since UpdateTexts reaches only registered buttons.
QToolButton* CRibbonBar::MakeControl(const RibbonControl& control, bool large, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setStyle(m_pStyle);
    button->installEventFilter(this);  // its tooltip
    button->setObjectName(large ? QStringLiteral("RibbonLargeButton")
                                : QStringLiteral("RibbonSmallButton"));
    button->setProperty(kIdProperty, control.id);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const int size = large ? kLargeImage : kSmallImage;
    button->setIconSize({size, size});

    auto* action = new QAction(Icon(control), QString(), button);
    // For a drop-down, the checks flag concerns the items of its list and not the button itself;
    // it is handed to the menu further down.
    action->setCheckable(control.checks && control.kind == RibbonControlKind::kButton);
    if (control.updated) {
        m_updater.Bind(action, control.id);
    }
    connect(action, &QAction::triggered, this, &CRibbonBar::OnCommandRan);
    // A button follows its action's other properties by itself, but not whether it shows.
    connect(action, &QAction::visibleChanged, button,
            [button, action] { button->setVisible(action->isVisible()); });
    // The action must be set before ShowTexts, which reaches it through the button.
    button->setDefaultAction(action);
    ShowTexts(button, control);

    if (large) {
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else if (control.image == 0) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        button->setToolButtonStyle(control.showsCaption ? Qt::ToolButtonTextBesideIcon
                                                        : Qt::ToolButtonIconOnly);
    }
    if (control.kind == RibbonControlKind::kDropDown) {
        AttachList(button, control.id);
        // AttachList has just created this menu; Refill reads the property each time the list
        // opens.
        button->menu()->setProperty("ribbonChecks", control.checks);
    } else if (control.kind == RibbonControlKind::kGallery) {
        AttachGallery(button);
    }
    return button;
}

// Registers a button that stands on the ribbon itself. m_controls and m_placed are parallel lists,
// so they must be extended together.
void CRibbonBar::Place(QToolButton* button, const RibbonControl& control) {
    m_controls.push_back(button);
    m_placed.push_back(control);
    if (IsGlyph(control)) {
        // Its text colour comes with the look (a palette change), or with a style sheet's
        // polish.
        m_glyphs.emplace_back(button, control);
        Tint(button);
    }
}

// Recolours a glyph button from its original picture, not from the icon it shows now, so repeated
// changes of look lose nothing. A button that is not in m_glyphs is left alone, which lets the
// event filter call this for any button.
void CRibbonBar::Tint(QToolButton* button) {
    for (const auto& [glyph, control] : m_glyphs) {
        if (glyph == button) {
            const QIcon shape = Icon(control);
            const QPixmap picture = shape.pixmap(shape.availableSizes().value(0));
            button->defaultAction()->setIcon(
                InColour(picture, button->palette().color(QPalette::ButtonText)));
        }
    }
}

bool CRibbonBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // The cast relies on this filter being installed on tool buttons only, as MakeControl and
        // MakeFoldedGroup do.
        Tint(static_cast<QToolButton*>(watched));
    } else if (event->type() == QEvent::ToolTip) {
        ShowTooltip(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event)->globalPos());
        // The event ends here; passed on, it would let the button show its tooltip again in the
        // toolkit's own way.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CRibbonBar::ShowTooltip(QWidget* control, const QPoint& at) {
    // The tip must be shown first, because the loop below adjusts the label that this call puts
    // up.
    QToolTip::showText(at, control->toolTip(), control);
    // The tip label is the toolkit's; its margins and width are the ribbon's.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<QLabel*>(window);
        if (tip != nullptr && tip->objectName() == QStringLiteral("qtooltip_label")) {
            tip->setMargin(kTooltipMargin);
            tip->setIndent(0);
            tip->setMaximumWidth(kTooltipMaxWidth);
            // A tip that would like 240 pixels is cut to 180, and its height is then worked out
            // for that width so that the wrapped lines fit.
            const int width = std::min(tip->sizeHint().width(), kTooltipMaxWidth);
            tip->resize(width, tip->hasHeightForWidth() ? tip->heightForWidth(width)
                                                        : tip->sizeHint().height());
        }
    }
}

void CRibbonBar::ShowTexts(QToolButton* button, const RibbonControl& control) {
    QAction* action = button->defaultAction();
    const QString caption = Caption(control);
    action->setText(caption);
    const CommandText* text = m_commands.Text(control.id);
    action->setToolTip(
        TooltipText(QString(caption).remove('&'),
                    text != nullptr ? QString::fromStdString(text->prompt) : QString()));
}

// Reads the captions and prompts from the command table again, for the buttons on the ribbon and
// for the copies in the folded groups' popups. A caption given by the model stays as it is.
void CRibbonBar::UpdateTexts() {
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        ShowTexts(m_controls[i], m_placed[i]);
    }
    for (std::size_t i = 0; i < m_copies.size(); ++i) {
        ShowTexts(m_copies[i], m_copied[i]);
    }
}

const std::vector<QToolButton*>& CRibbonBar::FoldedGroups(int page) const {
    // A page number out of range throws std::out_of_range.
    return m_pages.at(static_cast<std::size_t>(page)).folded;
}

void CRibbonBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitPages(width());
}

// Folds groups from the right until a page's minimum width fits. Each page starts again with
// nothing folded, so a wider window opens groups as well. All pages are fitted, not just the one
// on show, so changing tabs needs no further pass.
void CRibbonBar::FitPages(int width) {
    for (const PageGroups& page : m_pages) {
        const std::size_t count = page.groups.size();
        for (std::size_t folded = 0; folded <= count; ++folded) {
            for (std::size_t i = 0; i < count; ++i) {
                // With four groups and folded at 1, only index 3 folds; at 2, indexes 2 and 3 do.
                // At 4 all are folded, and that state stays even if it is still too wide.
                const bool fold = i >= count - folded;
                page.groups[i]->setHidden(fold);
                page.folded[i]->setHidden(!fold);
            }
            // The layout caches its sizes; without this the next line could measure the
            // arrangement before the change.
            page.page->layout()->invalidate();
            if (page.page->layout()->minimumSize().width() <= width) {
                break;
            }
        }
    }
}

void CRibbonBar::AttachList(QToolButton* button, unsigned listId) {
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // The list is filled on each opening, so it shows what the source gives at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, listId] { Refill(menu, listId); });
    connect(menu, &QMenu::triggered, this, &CRibbonBar::OnCommandRan);
}

void CRibbonBar::Refill(QMenu* menu, unsigned listId) {
    // Clearing deletes the previous items, which belong to this menu, so no pointer to a list item
    // may be kept from one opening to the next.
    menu->clear();
    const bool checks = menu->property("ribbonChecks").toBool();
    for (const RibbonListItem& item : m_lists(listId)) {
        if (item.beginsGroup) {
            menu->addSeparator();
        }
        auto* action = new QAction(QString::fromStdString(item.caption), menu);
        action->setProperty(kIdProperty, item.id);
        action->setCheckable(checks);
        m_updater.Bind(action, item.id);
        menu->addAction(action);
    }
    // The new items show their state from the first moment.
    m_updater.RunPass();
}

void CRibbonBar::AttachGallery(QToolButton* button) {
    auto* popup = new CLayoutPickerPopup(button);
    button->setMenu(popup);
    button->setPopupMode(QToolButton::InstantPopup);
    connect(popup, &CLayoutPickerPopup::cellChosen, this, [this](int cell) {
        // The choice goes out as a signal carrying the cell, and only then is the page of a
        // minimised ribbon put away.
        Q_EMIT layoutCellChosen(cell);
        OnCommandRan();
    });
}

// One command can have several buttons, for example in the quick access row and on a page; an
// unknown id gives an empty list.
std::vector<QToolButton*> CRibbonBar::ControlsOf(unsigned id) const {
    std::vector<QToolButton*> found;
    for (QToolButton* control : m_controls) {
        if (IdOf(control) == id) {
            found.push_back(control);
        }
    }
    return found;
}

// Buttons are searched before the application menu, in the order they were placed: quick access,
// tab row, then the pages. The result is null when neither holds the id.
QAction* CRibbonBar::ActionOf(unsigned id) const {
    for (QToolButton* control : m_controls) {
        if (IdOf(control) == id) {
            return control->defaultAction();
        }
    }
    for (QAction* action : m_pAppMenu->actions()) {
        // Separators carry no id, and a missing property reads as 0, so without the first test a
        // search for 0 would find one.
        if (!action->isSeparator() && action->property(kIdProperty).toUInt() == id) {
            return action;
        }
    }
    return nullptr;
}

unsigned CRibbonBar::IdOf(const QToolButton* control) {
    return control->property(kIdProperty).toUInt();
}

bool CRibbonBar::IsPageShown() const {
    // This looks at the area's own hidden flag, so the answer holds even before the window is on
    // screen.
    return !m_pPageArea->isHidden();
}

// Leaving the minimised state shows the page area again, whatever the last tab click had done.
void CRibbonBar::SetMinimised(bool minimised) {
    m_bMinimised = minimised;
    m_pPageArea->setHidden(minimised);
}

void CRibbonBar::OnTabClicked(int index) {
    // With the ribbon at full size a click only changes the page, which the currentChanged
    // connection does.
    if (!m_bMinimised) {
        return;
    }
    // A second click on the tab on show puts the page away again.
    const bool again = IsPageShown() && index == m_pTabs->currentIndex();
    m_pPageArea->setHidden(again);
}

// Buttons, list items and gallery choices all end here. At full size the page stays where it is.
void CRibbonBar::OnCommandRan() {
    if (m_bMinimised) {
        m_pPageArea->hide();
    }
}

}  // namespace kestrel
