#include "shell/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWidgetAction>

#include "display/ui/LayoutPicker.h"
#include "shell/CommandRegistry.h"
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

constexpr const char* kIdProperty = "ribbonCommandId";

QPixmap RibbonImage(int number) {
    return QPixmap(QStringLiteral(":/ribbon/%1.png").arg(number));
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
    if (!prompt.isEmpty() && prompt != caption) {
        text += QStringLiteral("<br>%1").arg(prompt.toHtmlEscaped());
    }
    return QStringLiteral("<div style=\"max-width: 180px\">%1</div>").arg(text);
}

}  // namespace

CRibbonBar::CRibbonBar(const RibbonModel& model, CCommandRegistry& commands,
                       CCommandUpdater& updater, ListSource lists, QWidget* parent)
    : QWidget(parent), m_commands(commands), m_updater(updater), m_lists(std::move(lists)) {
    LoadRibbonImages();
    setObjectName(QStringLiteral("Ribbon"));
    // Plain containers paint a style sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MakeTabRow(model));

    // Buttons keep their size; a window too narrow for a page cuts it off at the right rather
    // than squeezing its captions or growing wider itself.
    m_pPageArea = new QScrollArea(this);
    m_pPageArea->setObjectName(QStringLiteral("RibbonPageArea"));
    m_pPageArea->setFrameShape(QFrame::NoFrame);
    m_pPageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPageArea->setWidgetResizable(true);
    m_pPages = new QStackedWidget(m_pPageArea);
    m_pPages->setObjectName(QStringLiteral("RibbonPages"));
    for (const RibbonTab& tab : model.tabs) {
        m_pPages->addWidget(MakePage(tab));
    }
    m_pPageArea->setWidget(m_pPages);
    m_pPageArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pPageArea->setFixedHeight(m_pPages->sizeHint().height());
    layout->addWidget(m_pPageArea);
    connect(m_pTabs, &QTabBar::currentChanged, m_pPages, &QStackedWidget::setCurrentIndex);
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
        quickLayout->addWidget(MakeControl(control, false));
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
    layout->addStretch(1);
    for (const RibbonControl& control : model.tabRow) {
        if (control.beginsGroup) {
            layout->addWidget(Separator(row));
        }
        layout->addWidget(MakeControl(control, false));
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
        auto* action = new QAction(parts.front(), m_pAppMenu);
        action->setProperty(kIdProperty, item.id);
        m_updater.Bind(action, item.id);
        if (parts.size() > 1) {
            action->setShortcut(QKeySequence(parts.back()));
            addAction(action);
        }
        m_pAppMenu->addAction(action);
    }
}

QWidget* CRibbonBar::MakePage(const RibbonTab& tab) {
    auto* page = new QWidget(m_pPages);
    page->setObjectName(QStringLiteral("RibbonPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (const RibbonGroup& group : tab.groups) {
        if (layout->count() > 0) {
            layout->addWidget(Separator(page));
        }
        layout->addWidget(MakeGroup(group));
    }
    layout->addStretch(1);
    return page;
}

QWidget* CRibbonBar::MakeGroup(const RibbonGroup& group) {
    auto* box = new QWidget(m_pPages);
    box->setObjectName(QStringLiteral("RibbonGroup"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(1);
    for (const RibbonControl& control : group.controls) {
        if (control.beginsGroup && !controls->isEmpty()) {
            controls->addWidget(Separator(box));
        }
        controls->addWidget(MakeControl(control, true), 0, Qt::AlignTop);
    }
    layout->addLayout(controls, 1);
    auto* caption = new QLabel(QString::fromStdString(group.caption), box);
    caption->setObjectName(QStringLiteral("RibbonGroupCaption"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    return box;
}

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
    if (image.width() > image.height()) {  // a strip of square images
        const int side = image.height();
        image = image.copy(control.imageIndex * side, 0, side, side);
    }
    QIcon icon(image);
    if (control.checkedImage != 0) {
        icon.addPixmap(RibbonImage(control.checkedImage), QIcon::Normal, QIcon::On);
    }
    return icon;
}

QToolButton* CRibbonBar::MakeControl(const RibbonControl& control, bool large) {
    auto* button = new QToolButton(this);
    button->setObjectName(large ? QStringLiteral("RibbonLargeButton")
                                : QStringLiteral("RibbonSmallButton"));
    button->setProperty(kIdProperty, control.id);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const int size = large ? kLargeImage : kSmallImage;
    button->setIconSize({size, size});

    auto* action = new QAction(Icon(control), QString(), button);
    action->setCheckable(control.checks && control.kind == RibbonControlKind::kButton);
    if (control.updated) {
        m_updater.Bind(action, control.id);
    }
    connect(action, &QAction::triggered, this, &CRibbonBar::OnCommandRan);
    // A button follows its action's other properties by itself, but not whether it shows.
    connect(action, &QAction::visibleChanged, button,
            [button, action] { button->setVisible(action->isVisible()); });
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
        button->menu()->setProperty("ribbonChecks", control.checks);
    } else if (control.kind == RibbonControlKind::kGallery) {
        AttachGallery(button);
    }
    m_controls.push_back(button);
    m_placed.push_back(control);
    return button;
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

void CRibbonBar::UpdateTexts() {
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        ShowTexts(m_controls[i], m_placed[i]);
    }
}

void CRibbonBar::AttachList(QToolButton* button, unsigned listId) {
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, listId] { Refill(menu, listId); });
    connect(menu, &QMenu::triggered, this, &CRibbonBar::OnCommandRan);
}

void CRibbonBar::Refill(QMenu* menu, unsigned listId) {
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
    auto* menu = new QMenu(button);
    auto* picker = new CLayoutPicker(menu);
    auto* gallery = new QWidgetAction(menu);
    gallery->setDefaultWidget(picker);
    menu->addAction(gallery);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    connect(picker, &CLayoutPicker::cellChosen, this, [this, menu](int cell) {
        menu->close();
        Q_EMIT layoutCellChosen(cell);
        OnCommandRan();
    });
}

std::vector<QToolButton*> CRibbonBar::ControlsOf(unsigned id) const {
    std::vector<QToolButton*> found;
    for (QToolButton* control : m_controls) {
        if (IdOf(control) == id) {
            found.push_back(control);
        }
    }
    return found;
}

QAction* CRibbonBar::ActionOf(unsigned id) const {
    for (QToolButton* control : m_controls) {
        if (IdOf(control) == id) {
            return control->defaultAction();
        }
    }
    for (QAction* action : m_pAppMenu->actions()) {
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
    return !m_pPageArea->isHidden();
}

void CRibbonBar::SetMinimised(bool minimised) {
    m_bMinimised = minimised;
    m_pPageArea->setHidden(minimised);
}

void CRibbonBar::OnTabClicked(int index) {
    if (!m_bMinimised) {
        return;
    }
    // A second click on the tab on show puts the page away again.
    const bool again = IsPageShown() && index == m_pTabs->currentIndex();
    m_pPageArea->setHidden(again);
}

void CRibbonBar::OnCommandRan() {
    if (m_bMinimised) {
        m_pPageArea->hide();
    }
}

}  // namespace kestrel
