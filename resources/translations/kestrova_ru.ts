<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: kestrova [options]</source>
        <translation>Использование: kestrova [параметры]</translation>
    </message>
    <message>
        <source>Shopping lists, stores and reminders near the stores you need.</source>
        <translation>Списки покупок, магазины и напоминания рядом с нужными магазинами.</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Показать эту справку и выйти.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Показать версию и выйти.</translation>
    </message>
    <message>
        <source>Qt&apos;s own options, such as -platform and -style, are passed on to Qt.</source>
        <translation>Собственные параметры Qt, например -platform и -style, передаются Qt.</translation>
    </message>
    <message>
        <source>(see &apos;kestrova --help&apos;)</source>
        <translation>(см. «kestrova --help»)</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>неизвестный параметр «%1»</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>лишний аргумент «%1»</translation>
    </message>
    <message>
        <source>no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)</source>
        <translation>нет доступного дисплея (не задан ни DISPLAY, ни WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>no display available for the platform &apos;%1&apos;</source>
        <translation>нет доступного дисплея для платформы «%1»</translation>
    </message>
    <message>
        <source>no display available (nothing answers at %1)</source>
        <translation>нет доступного дисплея (нет ответа от %1)</translation>
    </message>
    <message>
        <source>Start without the window and track all stores, with an icon or a notification to show it runs.</source>
        <translation>Запуститься без окна и отслеживать все магазины; значок или уведомление покажут, что программа работает.</translation>
    </message>
    <message>
        <source>Stop tracking in the running Kestrova.</source>
        <translation>Остановить слежение в запущенной Kestrova.</translation>
    </message>
    <message>
        <source>Started by D-Bus: wait for the desktop to say what to show.</source>
        <translation>Запуск через D-Bus: ждать, что попросит показать рабочий стол.</translation>
    </message>
    <message>
        <source>--background, --stop-tracking and --service exclude each other</source>
        <translation>--background, --stop-tracking и --service нельзя указывать вместе</translation>
    </message>
</context>
<context>
    <name>DavClient</name>
    <message>
        <source>Unsafe address: %1 (HTTPS is required)</source>
        <translation>Небезопасный адрес: %1 (нужен HTTPS)</translation>
    </message>
    <message>
        <source>Refused to leave %1</source>
        <translation>Уход с сервера %1 запрещён</translation>
    </message>
    <message>
        <source>Server error: no answer in %1 s</source>
        <translation>Ошибка сервера: нет ответа за %1 с</translation>
    </message>
    <message>
        <source>Server error: answer too large</source>
        <translation>Ошибка сервера: слишком большой ответ</translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation>Соединение прервано</translation>
    </message>
    <message>
        <source>Secure connection refused: %1</source>
        <translation>Защищённое соединение отклонено: %1</translation>
    </message>
    <message>
        <source>Server error: %1</source>
        <translation>Ошибка сервера: %1</translation>
    </message>
    <message>
        <source>Server error: too many redirects</source>
        <translation>Ошибка сервера: слишком много перенаправлений</translation>
    </message>
    <message>
        <source>Server error: redirected away to %1</source>
        <translation>Ошибка сервера: перенаправление на чужой адрес %1</translation>
    </message>
    <message>
        <source>Sign-in refused (%1)</source>
        <translation>Вход отклонён (%1)</translation>
    </message>
    <message>
        <source>Server error: %1 %2</source>
        <translation>Ошибка сервера: %1 %2</translation>
    </message>
    <message>
        <source>Host not found: %1</source>
        <translation>Сервер не найден: %1</translation>
    </message>
    <message>
        <source>Connection refused: %1</source>
        <translation>Соединение отклонено: %1</translation>
    </message>
    <message>
        <source>Connection closed by %1</source>
        <translation>Соединение закрыто сервером %1</translation>
    </message>
    <message>
        <source>No answer from %1</source>
        <translation>Нет ответа от %1</translation>
    </message>
    <message>
        <source>No network</source>
        <translation>Нет сети</translation>
    </message>
    <message>
        <source>Not sent: this address needs https://</source>
        <translation>Не отправлено: этому адресу нужен https://</translation>
    </message>
</context>
<context>
    <name>MapsWidget</name>
    <message>
        <source>Goto Store</source>
        <translation>К магазину</translation>
    </message>
    <message>
        <source>Goto Current GPS</source>
        <translation>К моему местоположению</translation>
    </message>
    <message>
        <source>Set Coords</source>
        <translation>Задать координаты</translation>
    </message>
    <message>
        <source>Center by GPS</source>
        <translation>Центрировать по GPS</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Карта</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Приблизить</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Отдалить</translation>
    </message>
</context>
<context>
    <name>PastePreview</name>
    <message>
        <source>Items to add and lines refused</source>
        <translation>Что будет добавлено и какие строки отклонены</translation>
    </message>
    <message>
        <source>a heading, not an item</source>
        <translation>заголовок, не товар</translation>
    </message>
    <message>
        <source>no name</source>
        <translation>нет названия</translation>
    </message>
    <message>
        <source>name longer than 25 characters</source>
        <translation>название длиннее 25 символов</translation>
    </message>
    <message>
        <source>amount not from 1 to 99</source>
        <translation>количество не от 1 до 99</translation>
    </message>
    <message>
        <source>unit longer than 12 characters</source>
        <translation>фасовка длиннее 12 символов</translation>
    </message>
    <message>
        <source>line too long</source>
        <translation>слишком длинная строка</translation>
    </message>
    <message>
        <source>too many lines: the rest is left out</source>
        <translation>слишком много строк: остальные пропущены</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Строка %1: %2</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>отклонено: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n item to add</source>
        <translation>
            <numerusform>%n товар к добавлению</numerusform>
            <numerusform>%n товара к добавлению</numerusform>
            <numerusform>%n товаров к добавлению</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items to add</source>
        <translation>
            <numerusform>%n товар к добавлению</numerusform>
            <numerusform>%n товара к добавлению</numerusform>
            <numerusform>%n товаров к добавлению</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line refused</source>
        <translation>
            <numerusform>%n строка отклонена</numerusform>
            <numerusform>%n строки отклонены</numerusform>
            <numerusform>%n строк отклонено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n lines refused</source>
        <translation>
            <numerusform>%n строка отклонена</numerusform>
            <numerusform>%n строки отклонены</numerusform>
            <numerusform>%n строк отклонено</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ShopWindow</name>
    <message>
        <source>You are on a Main Page of the App.</source>
        <translation>Это главная страница программы.</translation>
    </message>
    <message>
        <source>Main buttons here:</source>
        <translation>Основные кнопки:</translation>
    </message>
    <message>
        <source>Shopping page, shopping Lists management;</source>
        <translation>Страница покупок, управление списками покупок;</translation>
    </message>
    <message>
        <source>Reminders over GPS tracking of closest to You Stores;</source>
        <translation>Напоминания о ближайших к вам магазинах (отслеживание по GPS);</translation>
    </message>
    <message>
        <source>Stores management page.</source>
        <translation>Страница управления магазинами.</translation>
    </message>
    <message>
        <source>Toolbar buttons:</source>
        <translation>Кнопки панели инструментов:</translation>
    </message>
    <message>
        <source>Options page;</source>
        <translation>Страница настроек;</translation>
    </message>
    <message>
        <source>this page;</source>
        <translation>эта страница;</translation>
    </message>
    <message>
        <source>About page.</source>
        <translation>Сведения о программе.</translation>
    </message>
    <message>
        <source>Main Page</source>
        <translation>Главная страница</translation>
    </message>
    <message>
        <source>This program is intended to help a User not forget about all the planned shoppings and make shopping process itself more handy.</source>
        <translation>Программа помогает не забыть ни об одной из запланированных покупок и делает сам поход по магазинам удобнее.</translation>
    </message>
    <message>
        <source>Program version: </source>
        <translation>Версия программы: </translation>
    </message>
    <message>
        <source>Developed with: </source>
        <translation>Разработано с помощью: </translation>
    </message>
    <message>
        <source>Send reports to: </source>
        <translation>Отзывы и сообщения об ошибках: </translation>
    </message>
    <message>
        <source>About Kestrova</source>
        <translation>О программе Kestrova</translation>
    </message>
    <message>
        <source>You are on a Shopping Page.</source>
        <translation>Это страница покупок.</translation>
    </message>
    <message>
        <source>Here You can see information about selected Shopping List. First text Line - name of the List. Second Line - store to which this list is bounded. And third line - is a state of the List (it depends of the state  of an Items in a list - checked/unchecked, etc...)</source>
        <translation>Здесь показаны сведения о выбранном списке покупок. В первой строке — название списка, во второй — магазин, к которому привязан список, в третьей — состояние списка (оно зависит от состояния товаров в нём: отмечены они или нет и т. д.).</translation>
    </message>
    <message>
        <source>Begin shopping with selected list (check/uncheck goods in a list);</source>
        <translation>Начать покупки по выбранному списку (отмечать товары в списке и снимать отметки);</translation>
    </message>
    <message>
        <source>View all created lists, make one of them active, add new or delete existing;</source>
        <translation>Просмотреть все созданные списки, сделать один из них активным, добавить новый или удалить существующий;</translation>
    </message>
    <message>
        <source>Edit properties of selected shopping list;</source>
        <translation>Изменить свойства выбранного списка покупок;</translation>
    </message>
    <message>
        <source>Add or delete goods in the current shopping list.</source>
        <translation>Добавить или удалить товары в текущем списке покупок.</translation>
    </message>
    <message>
        <source>This Help page;</source>
        <translation>Эта справка;</translation>
    </message>
    <message>
        <source>Back to Home page.</source>
        <translation>Вернуться на главную страницу.</translation>
    </message>
    <message>
        <source>Shoppings</source>
        <translation>Покупки</translation>
    </message>
    <message>
        <source>You are on a Reminders page.</source>
        <translation>Это страница напоминаний.</translation>
    </message>
    <message>
        <source>Reminders works by means of GPS tracking. Here You can select what kind of Stores must be tracked. And program will remind You when distance to one of that stores become 250 meters or less. Sound for the reminders You can set on the Options page. If Your device have no GPS functions - reminders will not work.</source>
        <translation>Напоминания работают благодаря отслеживанию по GPS. Здесь можно выбрать, какие магазины отслеживать, и программа напомнит вам, когда расстояние до одного из них станет 250 метров или меньше. Звук напоминания выбирается на странице настроек. Если в устройстве нет GPS, напоминания работать не будут.</translation>
    </message>
    <message>
        <source>And there is one important thing about reminder functioning: only those Stores will be tracked, which have bouded Shopping Lists (and that lists must not be fully checked). And of course program can not track Stores, which does not have GPS coordinates.</source>
        <translation>Важно: отслеживаются только те магазины, к которым привязаны списки покупок, причём в этих списках должны оставаться неотмеченные товары. И, разумеется, программа не может отслеживать магазины, для которых не заданы координаты GPS.</translation>
    </message>
    <message>
        <source>Reminders criteria:</source>
        <translation>Условия напоминаний:</translation>
    </message>
    <message>
        <source>First line (All...) - means that all stores with active shopping lists will be tracked;</source>
        <translation>Первая строка («Все…») — отслеживаются все магазины с активными списками покупок;</translation>
    </message>
    <message>
        <source>Second line (filter by Category) - pressing button under this option let You select only one category of Stores to track on;</source>
        <translation>Вторая строка (по категории) — кнопка под этим вариантом позволяет выбрать одну категорию магазинов для отслеживания;</translation>
    </message>
    <message>
        <source>Third line (one specific Store) - You select only one Store to track.</source>
        <translation>Третья строка (один магазин) — вы выбираете один магазин для отслеживания.</translation>
    </message>
    <message>
        <source>Main buttons:</source>
        <translation>Основные кнопки:</translation>
    </message>
    <message>
        <source>will show You all the Stores matching selected critaria sortde by distance to them;</source>
        <translation>покажет все магазины, подходящие под выбранные условия, в порядке удалённости;</translation>
    </message>
    <message>
        <source>start GPS tracking with selected criteria (also GPS tracking function can be started automatically for all Stores by defualt - You can do it on the Options page);</source>
        <translation>запустить отслеживание по GPS с выбранными условиями (отслеживание всех магазинов можно также запускать автоматически — это включается на странице настроек);</translation>
    </message>
    <message>
        <source>Buttons:</source>
        <translation>Кнопки:</translation>
    </message>
    <message>
        <source>will stop GPS tracking in any way.</source>
        <translation>остановит отслеживание по GPS, как бы оно ни было запущено.</translation>
    </message>
    <message>
        <source>this Help page;</source>
        <translation>эта справка;</translation>
    </message>
    <message>
        <source>back to previous page.</source>
        <translation>вернуться на предыдущую страницу.</translation>
    </message>
    <message>
        <source>Reminders (GPS tracking)</source>
        <translation>Напоминания по GPS</translation>
    </message>
    <message>
        <source>You are on a Stores Page.</source>
        <translation>Это страница магазинов.</translation>
    </message>
    <message>
        <source>Here You can see information about selected Store. First text Line - name of the Store. Second Line - category of the Store. And third line - is a distance to selected shop (this function will work only if device is GPS capable and it is Enabled in the Options).</source>
        <translation>Здесь показаны сведения о выбранном магазине. В первой строке — название магазина, во второй — его категория, в третьей — расстояние до магазина (оно показывается, только если в устройстве есть GPS и он включён в настройках).</translation>
    </message>
    <message>
        <source>View all entered Stores, make one of them active, add new or delete existing;</source>
        <translation>Просмотреть все внесённые магазины, сделать один из них активным, добавить новый или удалить существующий;</translation>
    </message>
    <message>
        <source>Enter information about new Store;</source>
        <translation>Ввести сведения о новом магазине;</translation>
    </message>
    <message>
        <source>Edit properties of selected Store;</source>
        <translation>Изменить свойства выбранного магазина;</translation>
    </message>
    <message>
        <source>Stores</source>
        <translation>Магазины</translation>
    </message>
    <message>
        <source>You are on an Items List Page.</source>
        <translation>Это страница списка товаров.</translation>
    </message>
    <message>
        <source>Here You can create and manage items of an Active Shopping List. At the header of this window You can see a List Caption. From this window You can Add a new Item to the List and call the Editor for selected Item </source>
        <translation>Здесь можно добавлять товары в активный список покупок и изменять их. В заголовке окна показано название списка. Отсюда можно добавить в список новый товар или открыть редактор выбранного товара. </translation>
    </message>
    <message>
        <source>List usage:</source>
        <translation>Работа со списком:</translation>
    </message>
    <message>
        <source>Double clicking of selected item will bring an Edit page for the Item.</source>
        <translation>Двойной щелчок по товару открывает страницу его редактирования.</translation>
    </message>
    <message>
        <source>will bring an Edit page for the New Item.</source>
        <translation>откроет страницу редактирования нового товара.</translation>
    </message>
    <message>
        <source>will save all changes to the List and go back to the previuos page.</source>
        <translation>сохранит все изменения в списке и вернёт на предыдущую страницу.</translation>
    </message>
    <message>
        <source>Back to previous page.</source>
        <translation>Вернуться на предыдущую страницу.</translation>
    </message>
    <message>
        <source>Items List</source>
        <translation>Список товаров</translation>
    </message>
    <message>
        <source>You are on a Shopping List Edit Page.</source>
        <translation>Это страница редактирования списка покупок.</translation>
    </message>
    <message>
        <source>Here You can edit parameters of an Active Shopping List. You can change a List caption and bound List to a Store. Also it is possible from this page to clear all check-marks from all the Items in a current Shopping List.</source>
        <translation>Здесь можно изменить параметры активного списка покупок: название списка и магазин, к которому он привязан. Кроме того, здесь можно снять отметки со всех товаров текущего списка покупок.</translation>
    </message>
    <message>
        <source>Controls from top to bottom:</source>
        <translation>Элементы управления (сверху вниз):</translation>
    </message>
    <message>
        <source>First control (Edit field) - </source>
        <translation>Первый элемент (поле ввода) — </translation>
    </message>
    <message>
        <source>Shopping List caption (it can not be empty);</source>
        <translation>название списка покупок (не может быть пустым);</translation>
    </message>
    <message>
        <source>Second control (a Button) - </source>
        <translation>Второй элемент (кнопка) — </translation>
    </message>
    <message>
        <source>shows the Store to which this List is bounded. Pressing it will let You choose another Store.</source>
        <translation>показывает магазин, к которому привязан список. Нажав её, можно выбрать другой магазин.</translation>
    </message>
    <message>
        <source>Third control (a Button) - </source>
        <translation>Третий элемент (кнопка) — </translation>
    </message>
    <message>
        <source>pressing it will uncheck all previously marked items in the current list.</source>
        <translation>снимает отметки со всех ранее отмеченных товаров текущего списка.</translation>
    </message>
    <message>
        <source>Buttons at the bottom bottom:</source>
        <translation>Кнопки внизу:</translation>
    </message>
    <message>
        <source>confirm changes and back to the previous page;</source>
        <translation>подтвердить изменения и вернуться на предыдущую страницу;</translation>
    </message>
    <message>
        <source>completly delete Active Shopping list.</source>
        <translation>полностью удалить активный список покупок.</translation>
    </message>
    <message>
        <source>Shopping List Edit</source>
        <translation>Изменение списка</translation>
    </message>
    <message>
        <source>You are on a Shopping Lists Page.</source>
        <translation>Это страница списков покупок.</translation>
    </message>
    <message>
        <source>Here You can view Your Shopping lists, select one of them (make it Active), or create a New One. In the first column - displayed Lists Caption; second column - Store name, to which this list is bounded</source>
        <translation>Здесь можно просмотреть ваши списки покупок, выбрать один из них (сделать активным) или создать новый. В первом столбце показано название списка, во втором — название магазина, к которому он привязан.</translation>
    </message>
    <message>
        <source>Create new Shopping List;</source>
        <translation>Создать новый список покупок;</translation>
    </message>
    <message>
        <source>Make selected list Active and return to previous page. Double clicking on a selected item does the same thing.</source>
        <translation>Сделать выбранный список активным и вернуться на предыдущую страницу. То же самое делает двойной щелчок по списку.</translation>
    </message>
    <message>
        <source>Shopping Lists</source>
        <translation>Списки покупок</translation>
    </message>
    <message>
        <source>Here You can edit item&apos;s parameters. Or You can delete current Item from the List. </source>
        <translation>Здесь можно изменить параметры товара или удалить текущий товар из списка. </translation>
    </message>
    <message>
        <source>Main controls (top to bottom):</source>
        <translation>Основные элементы управления (сверху вниз):</translation>
    </message>
    <message>
        <source>Edit field - Name of an Item;</source>
        <translation>Поле ввода — название товара;</translation>
    </message>
    <message>
        <source>Number Edit field - desired amount of Items that You want to buy.</source>
        <translation>Числовое поле — сколько единиц товара вы хотите купить.</translation>
    </message>
    <message>
        <source>save all changes;</source>
        <translation>сохранить все изменения;</translation>
    </message>
    <message>
        <source>delete current Item from the List.</source>
        <translation>удалить текущий товар из списка.</translation>
    </message>
    <message>
        <source>Item Add/Edit</source>
        <translation>Изменение товара</translation>
    </message>
    <message>
        <source>Here You can select Store, or add a New One.</source>
        <translation>Здесь можно выбрать магазин или добавить новый.</translation>
    </message>
    <message>
        <source>will bring an Edit page for the New Store.</source>
        <translation>откроет страницу редактирования нового магазина.</translation>
    </message>
    <message>
        <source>save all changes and return back to the previuos page.</source>
        <translation>сохранить все изменения и вернуться на предыдущую страницу.</translation>
    </message>
    <message>
        <source>(double clicking of selected item will do the same thing)</source>
        <translation>(то же самое делает двойной щелчок по выбранной строке)</translation>
    </message>
    <message>
        <source>Stores List</source>
        <translation>Список магазинов</translation>
    </message>
    <message>
        <source>Here You can edit selected Store properties.</source>
        <translation>Здесь можно изменить свойства выбранного магазина.</translation>
    </message>
    <message>
        <source>Edit field - Name of the Store;</source>
        <translation>Поле ввода — название магазина;</translation>
    </message>
    <message>
        <source>Button - displays Category for the Store and let You select another.</source>
        <translation>Кнопка — показывает категорию магазина и позволяет выбрать другую.</translation>
    </message>
    <message>
        <source>Button - let You set GPS coordinates for the Store:</source>
        <translation>Кнопка — позволяет задать координаты GPS магазина:</translation>
    </message>
    <message>
        <source> - if GPS is available and enabled - when You press this button program will automaticaly get current coords and save them to edited Store;</source>
        <translation> — если GPS доступен и включён, по нажатию этой кнопки программа сама получит текущие координаты и сохранит их для редактируемого магазина;</translation>
    </message>
    <message>
        <source> - if GPS is avaliable and disabled - when You press this button program will let You to enter GPS coords manually;</source>
        <translation> — если GPS доступен, но выключен, по нажатию этой кнопки можно ввести координаты вручную;</translation>
    </message>
    <message>
        <source> - if GPS is not available - this button is disabled.</source>
        <translation> — если GPS недоступен, эта кнопка неактивна.</translation>
    </message>
    <message>
        <source>remove all information about current Store.</source>
        <translation>удалить все сведения о текущем магазине.</translation>
    </message>
    <message>
        <source>Store Add/Edit</source>
        <translation>Изменение магазина</translation>
    </message>
    <message>
        <source>Here You can manage Categories (select one or Add a New one).</source>
        <translation>Здесь можно управлять категориями: выбрать одну из них или добавить новую.</translation>
    </message>
    <message>
        <source>Double clicking of selected Category will bring an Edit page for it.</source>
        <translation>Двойной щелчок по категории открывает страницу её редактирования.</translation>
    </message>
    <message>
        <source>will bring an Edit page for the New Category.</source>
        <translation>откроет страницу редактирования новой категории.</translation>
    </message>
    <message>
        <source>will save all changes and go back to the previuos page.</source>
        <translation>сохранит все изменения и вернёт на предыдущую страницу.</translation>
    </message>
    <message>
        <source>Category List</source>
        <translation>Список категорий</translation>
    </message>
    <message>
        <source>Here You can edit Category properties. Or You can Delete current category.</source>
        <translation>Здесь можно изменить свойства категории или удалить текущую категорию.</translation>
    </message>
    <message>
        <source>There is only one Edit field here - Name of the Category.</source>
        <translation>Здесь только одно поле ввода — название категории.</translation>
    </message>
    <message>
        <source>delete current Category.</source>
        <translation>удалить текущую категорию.</translation>
    </message>
    <message>
        <source>Add/Edit Category</source>
        <translation>Изменение категории</translation>
    </message>
    <message>
        <source>Here You can check/uncheck bought goods. When You check one of the items it will be moved below last unchecked item. Also remember that even one unchecked item makes the list to be still active - i.e. this list still can be used in a reminders.</source>
        <translation>Здесь можно отмечать купленные товары и снимать отметки. Отмеченный товар перемещается под последний неотмеченный. Помните: пока в списке остаётся хотя бы один неотмеченный товар, список считается активным, то есть по нему по-прежнему могут приходить напоминания.</translation>
    </message>
    <message>
        <source>At the header of this window there is a name of Shopping List.</source>
        <translation>В заголовке окна показано название списка покупок.</translation>
    </message>
    <message>
        <source>You can check/uncheck items by double clicking on them or with the buttons </source>
        <translation>Отмечать товары и снимать отметки можно двойным щелчком по товару или кнопками </translation>
    </message>
    <message>
        <source>will save all changes and return back to Shopping Page.</source>
        <translation>сохранит все изменения и вернёт на страницу покупок.</translation>
    </message>
    <message>
        <source>Do Shopping</source>
        <translation>Покупки по списку</translation>
    </message>
    <message>
        <source>Here You can Enable/Disable GPS, change AutoStart settings, select Sound and Language</source>
        <translation>Здесь можно включить или выключить GPS, настроить автозапуск, выбрать звук и язык.</translation>
    </message>
    <message>
        <source>GPS settings:</source>
        <translation>Настройки GPS:</translation>
    </message>
    <message>
        <source>This settings will be fully disabled if device have no GPS.</source>
        <translation>Если в устройстве нет GPS, эти настройки недоступны.</translation>
    </message>
    <message>
        <source>Here You can: </source>
        <translation>Здесь можно: </translation>
    </message>
    <message>
        <source> - disable GPS. In this case You can edit GPS coordinates of the Stores manually, and can not start tracking.</source>
        <translation> — выключить GPS. Тогда координаты магазинов вводятся вручную, а отслеживание запустить нельзя.</translation>
    </message>
    <message>
        <source> - set GPS to be always active (while program is running) - this will help program to get current coords faster, but consumes more power.</source>
        <translation> — держать GPS всегда включённым (пока работает программа): так программа быстрее получает текущие координаты, но расходует больше энергии.</translation>
    </message>
    <message>
        <source> - set Stores tracking to autostart - then GPS tracking will automatically be launched on programs start. This option can not be turned on without GPS being active.</source>
        <translation> — включить автозапуск отслеживания магазинов: тогда отслеживание по GPS будет запускаться автоматически при старте программы. Этот параметр нельзя включить, если GPS не активен.</translation>
    </message>
    <message>
        <source>Alarm settings:</source>
        <translation>Настройки сигнала:</translation>
    </message>
    <message>
        <source>Here You can press a button and select a music file which will be played when program shows You a reminder (when tracking is successfully finished).</source>
        <translation>Здесь можно нажать кнопку и выбрать звуковой файл, который будет проигрываться, когда программа показывает напоминание (то есть когда отслеживание сработало).</translation>
    </message>
    <message>
        <source>Interface languge:</source>
        <translation>Язык интерфейса:</translation>
    </message>
    <message>
        <source>Here You can:</source>
        <translation>Здесь можно:</translation>
    </message>
    <message>
        <source> - let program to AutoDetect language based on a systems locale;</source>
        <translation> — определять язык автоматически по региональным настройкам системы;</translation>
    </message>
    <message>
        <source> - manually select which one translation to use.</source>
        <translation> — выбрать перевод вручную.</translation>
    </message>
    <message>
        <source>Selected translation will be loaded right after You exit the Options.</source>
        <translation>Выбранный перевод загрузится сразу после выхода из настроек.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Here You can vew tracked Stores, sorted by distance from current location. </source>
        <translation>Здесь показаны отслеживаемые магазины в порядке удалённости от текущего местоположения. </translation>
    </message>
    <message>
        <source>Also Your current position and position of the closest store can be viewed on a Map. </source>
        <translation>Ваше текущее местоположение и ближайший магазин можно также посмотреть на карте. </translation>
    </message>
    <message>
        <source>(Be Aware - map data is downloaded from the Internet)</source>
        <translation>(Внимание: данные карты загружаются из интернета)</translation>
    </message>
    <message>
        <source>Switching Views:</source>
        <translation>Переключение вида:</translation>
    </message>
    <message>
        <source>switch to List View;</source>
        <translation>переключиться на список;</translation>
    </message>
    <message>
        <source>switch to Map View (this view is available only when GPS is active).</source>
        <translation>переключиться на карту (доступно, только когда GPS активен).</translation>
    </message>
    <message>
        <source>You can observe this list to test selected criteria (when tracking is inactive).</source>
        <translation>Пока отслеживание не запущено, по этому списку можно проверить выбранные условия.</translation>
    </message>
    <message>
        <source>And when tracking is activated - You can monitor through this list changes in distances to the tracked Stores. List updates every 3 seconds.</source>
        <translation>Когда отслеживание запущено, в списке видно, как меняется расстояние до отслеживаемых магазинов. Список обновляется каждые 3 секунды.</translation>
    </message>
    <message>
        <source>Map usage:</source>
        <translation>Работа с картой:</translation>
    </message>
    <message>
        <source>You can move map by draggin it. On tap &amp; hold - a context menu appears. </source>
        <translation>Карту можно перемещать перетаскиванием. При долгом нажатии появляется контекстное меню. </translation>
    </message>
    <message>
        <source>From this context menu there are 2 options: position map on Your current location or position on a closest store.</source>
        <translation>В нём два пункта: показать на карте ваше текущее местоположение или ближайший магазин.</translation>
    </message>
    <message>
        <source>Tracking</source>
        <translation>Отслеживание</translation>
    </message>
    <message>
        <source>Here You can set GPS coordinates for store. There are 3 ways:</source>
        <translation>Здесь можно задать координаты GPS магазина. Сделать это можно тремя способами:</translation>
    </message>
    <message>
        <source>get coordinates from GPS;</source>
        <translation>получить координаты по GPS;</translation>
    </message>
    <message>
        <source>manually enter longitude and latitude;</source>
        <translation>ввести широту и долготу вручную;</translation>
    </message>
    <message>
        <source>choose location on a Map.</source>
        <translation>выбрать место на карте.</translation>
    </message>
    <message>
        <source>Getting coords from GPS:</source>
        <translation>Получение координат по GPS:</translation>
    </message>
    <message>
        <source>Here displayed current store coordinates and the only one button to request new coordinates from GPS system.</source>
        <translation>Здесь показаны текущие координаты магазина и единственная кнопка — запросить новые координаты у системы GPS.</translation>
    </message>
    <message>
        <source>Manual editing:</source>
        <translation>Ручной ввод:</translation>
    </message>
    <message>
        <source>On a first page coordinates is enetered in a form of single floating number representing degrees, one for Longitude and one for Latitude.</source>
        <translation>На первой вкладке координаты вводятся десятичными числами в градусах: одно число для долготы и одно для широты.</translation>
    </message>
    <message>
        <source>On a second page coordinates is enetered in more common way with degrees, minutes and seconds.</source>
        <translation>На второй вкладке координаты вводятся в более привычном виде — в градусах, минутах и секундах.</translation>
    </message>
    <message>
        <source>Numbers on both pages are synchronized - You can enter coords in one form and then view how it looks in another form.</source>
        <translation>Значения на обеих вкладках синхронизированы: можно ввести координаты в одном виде и посмотреть, как они выглядят в другом.</translation>
    </message>
    <message>
        <source>Map view (Be Aware - map data is downloaded from the Internet):</source>
        <translation>Карта (внимание: данные карты загружаются из интернета):</translation>
    </message>
    <message>
        <source>From this context menu there are 2 options: set clicked point as store location and center map by GPS coordinates.</source>
        <translation>В нём два пункта: сделать выбранную точку местом расположения магазина или отцентрировать карту по координатам GPS.</translation>
    </message>
    <message>
        <source>Coords input</source>
        <translation>Ввод координат</translation>
    </message>
    <message>
        <source>Enable use of GPS</source>
        <translation>Использовать GPS</translation>
    </message>
    <message>
        <source>GPS always active</source>
        <translation>GPS всегда включён</translation>
    </message>
    <message>
        <source>AutoStart tracking</source>
        <translation>Автостарт отслеживания</translation>
    </message>
    <message>
        <source>Alarm Sound: </source>
        <translation>Звук сигнала: </translation>
    </message>
    <message>
        <source>AutoDetect</source>
        <translation>Автоопределение</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>GPS settings</source>
        <translation>Настройки GPS</translation>
    </message>
    <message>
        <source>Alarm settings</source>
        <translation>Настройки сигнала</translation>
    </message>
    <message>
        <source>Interface Language</source>
        <translation>Язык интерфейса</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Open Sound</source>
        <translation>Выбор звука</translation>
    </message>
    <message>
        <source>Sound Files (*.wav *.mp3)</source>
        <translation>Звуковые файлы (*.wav *.mp3)</translation>
    </message>
    <message>
        <source>(click to select)</source>
        <translation>(выберите)</translation>
    </message>
    <message>
        <source>(not selected)</source>
        <translation>(не выбрано)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Shopping</source>
        <translation>Покупки</translation>
    </message>
    <message>
        <source>Reminder</source>
        <translation>Напоминания</translation>
    </message>
    <message>
        <source>Shops</source>
        <translation>Магазины</translation>
    </message>
    <message>
        <source>Update in Progress</source>
        <translation>Идёт обновление</translation>
    </message>
    <message>
        <source>Requesting GPS coordinates. Please wait. You can cancel GPS requesting.</source>
        <translation>Запрашиваются координаты GPS. Подождите. Запрос можно отменить.</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Not selected</source>
        <translation>Ничего не выбрано</translation>
    </message>
    <message>
        <source>Please select one of the items in a list</source>
        <translation>Выберите один из элементов списка</translation>
    </message>
    <message>
        <source>Name field is Empty</source>
        <translation>Название не указано</translation>
    </message>
    <message>
        <source>Please fill the Name field</source>
        <translation>Укажите название</translation>
    </message>
    <message>
        <source>Not Saved</source>
        <translation>Не сохранено</translation>
    </message>
    <message>
        <source>The change could not be saved: the database refused it. Nothing was changed; you can try again.</source>
        <translation>Не удалось сохранить изменения: база данных их отклонила. Ничего не изменено, можно попробовать ещё раз.</translation>
    </message>
    <message>
        <source>Can&apos;t open database</source>
        <translation>Не удалось открыть базу данных</translation>
    </message>
    <message>
        <source>coords is set (update...)</source>
        <translation>Заданы (обновить…)</translation>
    </message>
    <message>
        <source>GPS</source>
        <translation>GPS</translation>
    </message>
    <message>
        <source>You have a Shopping List for this Store:</source>
        <translation>У вас есть список покупок для этого магазина:</translation>
    </message>
    <message>
        <source>Next Store</source>
        <translation>Следующий магазин</translation>
    </message>
    <message>
        <source>Stop tracking</source>
        <translation>Остановить слежение</translation>
    </message>
    <message>
        <source>Start Shopping</source>
        <translation>Начать покупки</translation>
    </message>
    <message>
        <source>All Stores / Lists</source>
        <translation>Все магазины / списки</translation>
    </message>
    <message>
        <source>By Category</source>
        <translation>По категории</translation>
    </message>
    <message>
        <source>By Store</source>
        <translation>По магазину</translation>
    </message>
    <message>
        <source>View tracked</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Начать</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Остановить</translation>
    </message>
    <message>
        <source>Store: %1</source>
        <translation>Магазин: %1</translation>
    </message>
    <message>
        <source>By category: %1</source>
        <translation>По категории: %1</translation>
    </message>
    <message>
        <source>No GPS available</source>
        <translation>GPS недоступен</translation>
    </message>
    <message>
        <source>GPS tracking can not be started, cause no GPS available on this device.</source>
        <translation>Невозможно запустить отслеживание: на этом устройстве нет GPS.</translation>
    </message>
    <message>
        <source>GPS is not Enabled</source>
        <translation>GPS выключен</translation>
    </message>
    <message>
        <source>GPS tracking can not be started, cause GPS is Diasabled.  You can enable GPS usage in the Option at the Main page.</source>
        <translation>Невозможно запустить отслеживание: GPS выключен. Включить GPS можно в настройках на главной странице.</translation>
    </message>
    <message>
        <source>Tracking Warning</source>
        <translation>Нечего отслеживать</translation>
    </message>
    <message>
        <source>There are no stores matching selected criteria with active shopping lists.</source>
        <translation>Нет магазинов с активными списками покупок, подходящих под выбранные условия.</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>No Shop List selected</source>
        <translation>Список покупок не выбран</translation>
    </message>
    <message>
        <source>Please select Shop List or create a New One</source>
        <translation>Выберите список покупок или создайте новый</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Количество</translation>
    </message>
    <message>
        <source>Deleting List Item</source>
        <translation>Удаление товара</translation>
    </message>
    <message>
        <source>Are You really want to delete item &apos;%1&apos; ?</source>
        <translation>Вы действительно хотите удалить товар «%1»?</translation>
    </message>
    <message>
        <source>ShopList</source>
        <translation>Список</translation>
    </message>
    <message>
        <source>Store</source>
        <translation>Магазин</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>List Created</source>
        <translation>Список создан</translation>
    </message>
    <message>
        <source>Shopping List created. But it is empty for now. Fill it with shopping Items.</source>
        <translation>Список покупок создан, но пока он пуст. Добавьте в него товары.</translation>
    </message>
    <message>
        <source>Deleting Shopping List</source>
        <translation>Удаление списка покупок</translation>
    </message>
    <message>
        <source>Are You really want to delete list named &apos;%1&apos; ?</source>
        <translation>Вы действительно хотите удалить список «%1»?</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Пустой</translation>
    </message>
    <message>
        <source>Active (unchecked)</source>
        <translation>Активный (ничего не отмечено)</translation>
    </message>
    <message>
        <source>Active (partial checked)</source>
        <translation>Активный (отмечено частично)</translation>
    </message>
    <message>
        <source>Finished (checked)</source>
        <translation>Завершён (всё отмечено)</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Goods</source>
        <translation>Товары</translation>
    </message>
    <message>
        <source>Lists</source>
        <translation>Списки</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Список</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Выбрать</translation>
    </message>
    <message>
        <source>(unknown)</source>
        <translation>(неизвестно)</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Категория</translation>
    </message>
    <message>
        <source>Deleting Category</source>
        <translation>Удаление категории</translation>
    </message>
    <message>
        <source>Are You really want to delete category &apos;%1&apos; ?</source>
        <translation>Вы действительно хотите удалить категорию «%1»?</translation>
    </message>
    <message>
        <source>Getting coords from GPS</source>
        <translation>Получение координат по GPS</translation>
    </message>
    <message>
        <source>Get from GPS</source>
        <translation>Получить по GPS</translation>
    </message>
    <message>
        <source>Lat:</source>
        <translation>Широта:</translation>
    </message>
    <message>
        <source>Lon:</source>
        <translation>Долгота:</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Широта</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Долгота</translation>
    </message>
    <message>
        <source>DD.DD°</source>
        <translation>ГГ.ГГ°</translation>
    </message>
    <message>
        <source>S</source>
        <translatorcomment>Только латинская S. Программа сама пишет на кнопку латинские N/S и считает северной широтой только надпись «N»: с кириллической буквой первое нажатие не переключило бы полушарие, а «С» (север) читалась бы как юг.</translatorcomment>
        <translation>S</translation>
    </message>
    <message>
        <source>W</source>
        <translatorcomment>Только латинская W. Программа сама пишет на кнопку латинские E/W и считает восточной долготой только надпись «E»: с кириллической буквой первое нажатие не переключило бы полушарие, а «В» (восток) читалась бы как запад.</translatorcomment>
        <translation>W</translation>
    </message>
    <message>
        <source>DD°MM&apos;SS&apos;&apos;</source>
        <translation>ГГ°ММ&apos;СС&apos;&apos;</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Coordinates is not Set</source>
        <translation>Координаты не заданы</translation>
    </message>
    <message>
        <source>Current store Coordinates</source>
        <translation>Текущие координаты магазина</translation>
    </message>
    <message>
        <source>Requesting NEW store Coordinates from GPS...</source>
        <translation>Запрос НОВЫХ координат магазина по GPS…</translation>
    </message>
    <message>
        <source>Current store Coordinates UPDATED</source>
        <translation>Координаты магазина ОБНОВЛЕНЫ</translation>
    </message>
    <message>
        <source>Coordinates out of Range</source>
        <translation>Координаты вне диапазона</translation>
    </message>
    <message>
        <source>Latitude must lie between -90 and 90 degrees and longitude between -180 and 180 degrees.</source>
        <translation>Широта должна быть в пределах от -90 до 90 градусов, а долгота — от -180 до 180 градусов.</translation>
    </message>
    <message>
        <source>coords is set (edit...)</source>
        <translation>Заданы (изменить…)</translation>
    </message>
    <message>
        <source>Coordinates is Empty</source>
        <translation>Координаты не указаны</translation>
    </message>
    <message>
        <source>You can not save zero or empty coordinates. Press Cancel instead.</source>
        <translation>Нельзя сохранить нулевые или пустые координаты. Нажмите «Отмена».</translation>
    </message>
    <message>
        <source>set Coords</source>
        <translation>Задать координаты</translation>
    </message>
    <message>
        <source>(set Coordinates)</source>
        <translation>(задать координаты)</translation>
    </message>
    <message>
        <source>(GPS is not Available)</source>
        <translation>(GPS недоступен)</translation>
    </message>
    <message>
        <source>(enter GPS)</source>
        <translation>(ввести координаты)</translation>
    </message>
    <message>
        <source>Deleting Store</source>
        <translation>Удаление магазина</translation>
    </message>
    <message>
        <source>Are You really want to delete store named &apos;%1&apos; ?</source>
        <translation>Вы действительно хотите удалить магазин «%1»?</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Расстояние</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(пусто)</translation>
    </message>
    <message>
        <source>(not set)</source>
        <translation>(не задана)</translation>
    </message>
    <message>
        <source>(GPS not active)</source>
        <translation>(GPS не активен)</translation>
    </message>
    <message>
        <source>Edit Store</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Новый</translation>
    </message>
    <message>
        <source>%1 meters</source>
        <translation>%1 м</translation>
    </message>
    <message>
        <source>(no Coordinates set)</source>
        <translation>(координаты не заданы)</translation>
    </message>
    <message>
        <source>(GPS disabled)</source>
        <translation>(GPS выключен)</translation>
    </message>
    <message>
        <source>(calculating)</source>
        <translation>(вычисляется)</translation>
    </message>
    <message>
        <source>Position status</source>
        <translation>Состояние координат</translation>
    </message>
    <message>
        <source>Invalid time-out</source>
        <translation>Недопустимое время ожидания</translation>
    </message>
    <message>
        <source>gpsd closed the connection</source>
        <translation>gpsd закрыл соединение</translation>
    </message>
    <message>
        <source>No position in time</source>
        <translation>Координаты не получены вовремя</translation>
    </message>
    <message>
        <source>System location service</source>
        <translation>Системная служба местоположения</translation>
    </message>
    <message>
        <source>gpsd</source>
        <translation>gpsd</translation>
    </message>
    <message>
        <source>NMEA receiver (serial port)</source>
        <translation>Приёмник NMEA (последовательный порт)</translation>
    </message>
    <message>
        <source>NMEA log file</source>
        <translation>Файл журнала NMEA</translation>
    </message>
    <message>
        <source>gpsd address</source>
        <translation>Адрес gpsd</translation>
    </message>
    <message>
        <source>Serial device</source>
        <translation>Последовательное устройство</translation>
    </message>
    <message>
        <source>Choose file</source>
        <translation>Выбрать файл</translation>
    </message>
    <message>
        <source>Last position</source>
        <translation>Последние координаты</translation>
    </message>
    <message>
        <source>Position source</source>
        <translation>Источник координат</translation>
    </message>
    <message>
        <source>Open NMEA Log</source>
        <translation>Открыть журнал NMEA</translation>
    </message>
    <message>
        <source>NMEA Logs (*.nmea *.log *.txt);;All Files (*)</source>
        <translation>Журналы NMEA (*.nmea *.log *.txt);;Все файлы (*)</translation>
    </message>
    <message>
        <source>The gpsd address &quot;%1&quot; is not usable. Write it as host:port, for example 127.0.0.1:2947, or leave it empty.</source>
        <translation>Адрес gpsd «%1» не подходит. Укажите его как узел:порт, например 127.0.0.1:2947, или оставьте пустым.</translation>
    </message>
    <message>
        <source>Enter the device of the NMEA receiver, for example /dev/ttyUSB0.</source>
        <translation>Укажите устройство приёмника NMEA, например /dev/ttyUSB0.</translation>
    </message>
    <message>
        <source>Choose the NMEA log file to read positions from.</source>
        <translation>Выберите файл журнала NMEA, из которого читать координаты.</translation>
    </message>
    <message>
        <source>No position has arrived yet.</source>
        <translation>Координаты ещё не поступали.</translation>
    </message>
    <message>
        <source>Last position: %1 s ago</source>
        <translation>Последние координаты: %1 с назад</translation>
    </message>
    <message>
        <source>%1, accuracy unknown.</source>
        <translation>%1, точность неизвестна.</translation>
    </message>
    <message>
        <source>%1, accurate to ±%2 m.</source>
        <translation>%1, точность ±%2 м.</translation>
    </message>
    <message>
        <source>the system location service</source>
        <translation>системная служба местоположения</translation>
    </message>
    <message>
        <source>gpsd at an unusable address</source>
        <translation>gpsd по непригодному адресу</translation>
    </message>
    <message>
        <source>gpsd at %1:%2</source>
        <translation>gpsd на %1:%2</translation>
    </message>
    <message>
        <source>the NMEA receiver at %1</source>
        <translation>приёмник NMEA на %1</translation>
    </message>
    <message>
        <source>the NMEA stream at %1</source>
        <translation>поток NMEA на %1</translation>
    </message>
    <message>
        <source>the NMEA log file %1</source>
        <translation>файл журнала NMEA %1</translation>
    </message>
    <message>
        <source>the position source %1</source>
        <translation>источник координат %1</translation>
    </message>
    <message>
        <source>access was denied</source>
        <translation>доступ запрещён</translation>
    </message>
    <message>
        <source>the source was closed</source>
        <translation>источник закрыт</translation>
    </message>
    <message>
        <source>Desktop notifications</source>
        <translation>Системные уведомления</translation>
    </message>
    <message>
        <source>Tracking status</source>
        <translation>Состояние отслеживания</translation>
    </message>
    <message>
        <source>Tracking 1 store.</source>
        <translation>Отслеживаемых магазинов: 1.</translation>
    </message>
    <message numerus="yes">
        <source>Tracking %n stores.</source>
        <translation>
            <numerusform>Отслеживаемых магазинов: %n.</numerusform>
            <numerusform>Отслеживаемых магазинов: %n.</numerusform>
            <numerusform>Отслеживаемых магазинов: %n.</numerusform>
        </translation>
    </message>
    <message>
        <source>Waiting for the first position.</source>
        <translation>Ожидание первых координат.</translation>
    </message>
    <message>
        <source>Reminded under %1 m.</source>
        <translation>Напоминание: ближе %1 м.</translation>
    </message>
    <message>
        <source>No reminder farther than %1 m.</source>
        <translation>Без напоминания: дальше %1 м.</translation>
    </message>
    <message>
        <source>Last position too inaccurate (±%1 m) to decide.</source>
        <translation>Последние координаты слишком неточны (±%1 м), чтобы решить.</translation>
    </message>
    <message>
        <source>No store is left to track.</source>
        <translation>Не осталось магазинов для отслеживания.</translation>
    </message>
    <message>
        <source>Nearest: %1, %2 m.</source>
        <translation>Ближайший: %1, %2 м.</translation>
    </message>
    <message>
        <source>Last position %1 s ago, accuracy unknown.</source>
        <translation>Последние координаты %1 с назад, точность неизвестна.</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Add item</source>
        <translation>Добавить товар</translation>
    </message>
    <message>
        <source>New list</source>
        <translation>Новый список</translation>
    </message>
    <message>
        <source>New store</source>
        <translation>Новый магазин</translation>
    </message>
    <message>
        <source>New category</source>
        <translation>Новая категория</translation>
    </message>
    <message>
        <source>Untick the current item</source>
        <translation>Снять отметку с текущего товара</translation>
    </message>
    <message>
        <source>Tick the current item</source>
        <translation>Отметить текущий товар</translation>
    </message>
    <message>
        <source>Show as a list</source>
        <translation>Показать списком</translation>
    </message>
    <message>
        <source>Show on the map</source>
        <translation>Показать на карте</translation>
    </message>
    <message>
        <source>Coordinates from GPS</source>
        <translation>Координаты по GPS</translation>
    </message>
    <message>
        <source>Type the coordinates</source>
        <translation>Ввести координаты вручную</translation>
    </message>
    <message>
        <source>Place on the map</source>
        <translation>Указать на карте</translation>
    </message>
    <message>
        <source>Shopping lists</source>
        <translation>Списки покупок</translation>
    </message>
    <message>
        <source>Items of the list</source>
        <translation>Товары списка</translation>
    </message>
    <message>
        <source>Categories</source>
        <translation>Категории</translation>
    </message>
    <message>
        <source>Items to buy</source>
        <translation>Товары к покупке</translation>
    </message>
    <message>
        <source>Tracked stores</source>
        <translation>Отслеживаемые магазины</translation>
    </message>
    <message>
        <source>Latitude degrees</source>
        <translation>Широта, градусы</translation>
    </message>
    <message>
        <source>Latitude minutes</source>
        <translation>Широта, минуты</translation>
    </message>
    <message>
        <source>Latitude seconds</source>
        <translation>Широта, секунды</translation>
    </message>
    <message>
        <source>Longitude degrees</source>
        <translation>Долгота, градусы</translation>
    </message>
    <message>
        <source>Longitude minutes</source>
        <translation>Долгота, минуты</translation>
    </message>
    <message>
        <source>Longitude seconds</source>
        <translation>Долгота, секунды</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Сообщение</translation>
    </message>
    <message>
        <source>Coordinate form</source>
        <translation>Форма записи координат</translation>
    </message>
    <message numerus="yes">
        <source>Tracking %n store</source>
        <translation>
            <numerusform>Отслеживается %n магазин</numerusform>
            <numerusform>Отслеживается %n магазина</numerusform>
            <numerusform>Отслеживается %n магазинов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tracking %n stores</source>
        <translation>
            <numerusform>Отслеживается %n магазин</numerusform>
            <numerusform>Отслеживается %n магазина</numerusform>
            <numerusform>Отслеживается %n магазинов</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 m</source>
        <translation>%1 м</translation>
    </message>
    <message>
        <source>%1 km</source>
        <translation>%1 км</translation>
    </message>
    <message>
        <source>%1 characters: at most %2 fit</source>
        <translation>Символов: %1, допустимо не больше %2</translation>
    </message>
    <message>
        <source>from %1 to %2</source>
        <translation>от %1 до %2</translation>
    </message>
    <message>
        <source>Enter an amount from %1 to %2</source>
        <translation>Введите количество от %1 до %2</translation>
    </message>
    <message>
        <source>Whole numbers only, from %1 to %2</source>
        <translation>Только целые числа, от %1 до %2</translation>
    </message>
    <message>
        <source>Too small: at least %1</source>
        <translation>Слишком мало: не меньше %1</translation>
    </message>
    <message>
        <source>Too large: at most %1</source>
        <translation>Слишком много: не больше %1</translation>
    </message>
    <message>
        <source>Less</source>
        <translation>Меньше</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Больше</translation>
    </message>
    <message>
        <source>Degrees as digits with a sign and one decimal point (. or ,)</source>
        <translation>Градусы: цифры, знак и один десятичный разделитель (. или ,)</translation>
    </message>
    <message>
        <source>Whole degrees and minutes; seconds with one decimal point (. or ,)</source>
        <translation>Целые градусы и минуты; секунды с одним десятичным разделителем (. или ,)</translation>
    </message>
    <message>
        <source>%1, nearest %2</source>
        <translation>%1, ближайший в %2</translation>
    </message>
    <message>
        <source>Last position %1 s ago, ±%2 m.</source>
        <translation>Последние координаты %1 с назад, ±%2 м.</translation>
    </message>
    <message>
        <source>it cannot be reached or read</source>
        <translation>он недоступен или не читается</translation>
    </message>
    <message>
        <source>Positions from %1 failed: %2.</source>
        <translation>Сбой получения координат от источника «%1»: %2.</translation>
    </message>
    <message>
        <source>Join shared list</source>
        <translation>Подключить общий список</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Общий доступ</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>Адрес сервера</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Имя пользователя</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Sync status</source>
        <translation>Состояние синхронизации</translation>
    </message>
    <message>
        <source>No secret store: the password is kept only until the program ends.</source>
        <translation>Нет хранилища паролей: пароль хранится только до выхода из программы.</translation>
    </message>
    <message>
        <source>No account: enter the server address and press OK</source>
        <translation>Нет учётной записи: введите адрес сервера и нажмите ОК</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Общий</translation>
    </message>
    <message>
        <source>Join shared list…</source>
        <translation>Подключить общий список…</translation>
    </message>
    <message>
        <source>Enter the sharing account on the options page first.</source>
        <translation>Сначала введите учётную запись общего доступа на странице настроек.</translation>
    </message>
    <message>
        <source>There are no shared lists to join.</source>
        <translation>Нет общих списков для подключения.</translation>
    </message>
    <message>
        <source>the receiver was disconnected</source>
        <translation>приёмник отключён</translation>
    </message>
    <message>
        <source>Amount from another device</source>
        <translation>Количество с другого устройства</translation>
    </message>
    <message>
        <source>%1 was set elsewhere; it stays as it is unless you change it here.</source>
        <translation>Количество %1 задано в другом месте; оно останется прежним, пока вы не измените его здесь.</translation>
    </message>
    <message>
        <source>Put the user name and password in their own fields, not in the address.</source>
        <translation>Введите имя пользователя и пароль в их собственные поля, а не в адрес.</translation>
    </message>
    <message>
        <source>This is not a server address.</source>
        <translation>Это не адрес сервера.</translation>
    </message>
    <message>
        <source>Server address note</source>
        <translation>Примечание к адресу сервера</translation>
    </message>
    <message>
        <source>Enter the password for the new account</source>
        <translation>Введите пароль для новой учётной записи</translation>
    </message>
    <message>
        <source>Not on the list any more</source>
        <translation>Этого товара больше нет в списке</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was removed from the list on another device.</source>
        <translation>«%1» удалён из списка на другом устройстве.</translation>
    </message>
    <message>
        <source>Alarm sound</source>
        <translation>Звук сигнала</translation>
    </message>
    <message>
        <source>No position from %1 for %2&#xa0;s.</source>
        <translation>Нет координат от источника «%1» уже %2&#xa0;с.</translation>
    </message>
    <message>
        <source>No other store to track: tracking stopped.</source>
        <translation>Других магазинов для отслеживания нет: отслеживание остановлено.</translation>
    </message>
    <message>
        <source>Tracking notice</source>
        <translation>Сообщение об отслеживании</translation>
    </message>
    <message>
        <source>Press OK first: the account typed here is not saved yet</source>
        <translation>Сначала нажмите ОК: введённая учётная запись ещё не сохранена</translation>
    </message>
    <message>
        <source>Keep reminding with the window closed</source>
        <translation>Напоминать и при закрытом окне</translation>
    </message>
    <message>
        <source>Start tracking at login</source>
        <translation>Начинать слежение при входе в систему</translation>
    </message>
    <message>
        <source>Next position in %1 s.</source>
        <translation>Следующие координаты через %1 с.</translation>
    </message>
    <message>
        <source>The login entry could not be changed: %1</source>
        <translation>Не удалось изменить запись автозапуска: %1</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Резервная копия</translation>
    </message>
    <message>
        <source>Back up…</source>
        <translation>Сохранить копию…</translation>
    </message>
    <message>
        <source>Back up the database to a file</source>
        <translation>Сохранить базу данных в файл</translation>
    </message>
    <message>
        <source>Restore…</source>
        <translation>Восстановить…</translation>
    </message>
    <message>
        <source>Restore the database from a backup</source>
        <translation>Восстановить базу данных из копии</translation>
    </message>
    <message>
        <source>Back up to</source>
        <translation>Сохранить копию в</translation>
    </message>
    <message>
        <source>Kestrova backups (*.db);;All files (*)</source>
        <translation>Копии Kestrova (*.db);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Backup saved</source>
        <translation>Копия сохранена</translation>
    </message>
    <message>
        <source>The lists, stores and categories are saved in &apos;%1&apos;.</source>
        <translation>Списки, магазины и категории сохранены в «%1».</translation>
    </message>
    <message>
        <source>Backup failed</source>
        <translation>Копия не сохранена</translation>
    </message>
    <message>
        <source>No backup could be written to &apos;%1&apos;. Choose another place and try again.</source>
        <translation>Не удалось записать копию в «%1». Выберите другое место и попробуйте снова.</translation>
    </message>
    <message>
        <source>Not restored</source>
        <translation>Не восстановлено</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a Kestrova database. Nothing was changed.</source>
        <translation>«%1» — не база данных Kestrova. Ничего не изменено.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be read as a database: it is damaged or of another kind. Nothing was changed.</source>
        <translation>«%1» не читается как база данных: файл повреждён или другого рода. Ничего не изменено.</translation>
    </message>
    <message>
        <source>Shared lists are being synced. Try again when the sync has finished.</source>
        <translation>Идёт синхронизация общих списков. Попробуйте снова, когда она закончится.</translation>
    </message>
    <message>
        <source>Restore from</source>
        <translation>Восстановить из</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Восстановление</translation>
    </message>
    <message>
        <source>Replace all lists, stores and categories by those in &apos;%1&apos;?</source>
        <translation>Заменить все списки, магазины и категории теми, что в «%1»?</translation>
    </message>
    <message>
        <source>&apos;%1&apos; could not be restored. Your lists are as they were.</source>
        <translation>Не удалось восстановить «%1». Ваши списки остались прежними.</translation>
    </message>
    <message>
        <source>Restored</source>
        <translation>Восстановлено</translation>
    </message>
    <message>
        <source>The lists, stores and categories are now those of &apos;%1&apos;.</source>
        <translation>Списки, магазины и категории теперь взяты из «%1».</translation>
    </message>
    <message>
        <source>Already on this list: %1 × %2</source>
        <translation>Уже в этом списке: %1 × %2</translation>
    </message>
    <message>
        <source>Raise to %1 instead</source>
        <translation>Лучше увеличить до %1</translation>
    </message>
    <message>
        <source>Add again…</source>
        <translation>Добавить снова…</translation>
    </message>
    <message>
        <source>Add again</source>
        <translation>Добавить снова</translation>
    </message>
    <message>
        <source>Names bought before</source>
        <translation>Купленное раньше</translation>
    </message>
    <message>
        <source>Tick what to add from this store&apos;s finished lists.</source>
        <translation>Отметьте, что добавить из завершённых списков этого магазина.</translation>
    </message>
    <message>
        <source>Nothing to add again: this store&apos;s finished lists hold nothing that is not on this list yet.</source>
        <translation>Добавлять нечего: в завершённых списках этого магазина нет ничего, чего ещё нет в этом списке.</translation>
    </message>
    <message>
        <source>Size or unit</source>
        <translation>Фасовка</translation>
    </message>
    <message>
        <source>optional: 500 g, 1 l, pack</source>
        <translation>по желанию: 500 г, 1 л, пачка</translation>
    </message>
    <message>
        <source>Share as text</source>
        <translation>Поделиться текстом</translation>
    </message>
    <message>
        <source>List copied as text</source>
        <translation>Список скопирован как текст</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is on the clipboard. Save it to a text file too?</source>
        <translation>«%1» в буфере обмена. Сохранить его ещё и в текстовый файл?</translation>
    </message>
    <message>
        <source>Save the list as text</source>
        <translation>Сохранить список как текст</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Текстовые файлы (*.txt)</translation>
    </message>
    <message>
        <source>Saved as %1</source>
        <translation>Сохранено в %1</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>Не удалось записать %1</translation>
    </message>
    <message>
        <source>Paste items</source>
        <translation>Вставить…</translation>
    </message>
    <message>
        <source>From file…</source>
        <translation>Из файла…</translation>
    </message>
    <message>
        <source>Paste from a file</source>
        <translation>Вставить из файла</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Add the ticked items</source>
        <translation>Добавить отмеченные товары</translation>
    </message>
    <message>
        <source>Add the items</source>
        <translation>Добавить товары</translation>
    </message>
    <message>
        <source>Paste items from a file</source>
        <translation>Вставить товары из файла</translation>
    </message>
    <message>
        <source>Could not read %1</source>
        <translation>Не удалось прочитать %1</translation>
    </message>
    <message>
        <source>Items of finished lists</source>
        <translation>Товары завершённых списков</translation>
    </message>
    <message>
        <source>Order items as I walk the store</source>
        <translation>Упорядочить товары по моему маршруту в магазине</translation>
    </message>
    <message>
        <source>Close Kestrova</source>
        <translation>Закрыть Kestrova</translation>
    </message>
    <message>
        <source>This desktop has neither a tray nor notifications, so nothing could show that Kestrova keeps tracking with its window closed. Closing the window ends tracking. Close it?</source>
        <translation>На этом рабочем столе нет ни области уведомлений, ни уведомлений, поэтому ничто не покажет, что Kestrova продолжает отслеживание при закрытом окне. Закрытие окна прекращает отслеживание. Закрыть?</translation>
    </message>
    <message>
        <source>Sharing is not available: this installation lacks a part of it.</source>
        <translation>Общий доступ не работает: в этой установке не хватает его части.</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>Synced at %1</source>
        <translation>Синхронизировано в %1</translation>
    </message>
    <message numerus="yes">
        <source>Offline — %n changes waiting</source>
        <translation>
            <numerusform>Нет связи — ждёт %n изменение</numerusform>
            <numerusform>Нет связи — ждут %n изменения</numerusform>
            <numerusform>Нет связи — ждут %n изменений</numerusform>
        </translation>
    </message>
    <message>
        <source>Server error: unreadable answer</source>
        <translation>Ошибка сервера: непонятный ответ</translation>
    </message>
    <message>
        <source>Server error:</source>
        <translation>Ошибка сервера:</translation>
    </message>
    <message>
        <source>Server error: %1</source>
        <translation>Ошибка сервера: %1</translation>
    </message>
    <message>
        <source>Server error: no server address</source>
        <translation>Ошибка сервера: не указан адрес сервера</translation>
    </message>
    <message>
        <source>Server error: no task lists here</source>
        <translation>Ошибка сервера: здесь нет списков задач</translation>
    </message>
    <message>
        <source>Server error: no CalDAV service at this address</source>
        <translation>Ошибка сервера: по этому адресу нет службы CalDAV</translation>
    </message>
    <message>
        <source>cannot save</source>
        <translation>не удаётся сохранить</translation>
    </message>
    <message numerus="yes">
        <source>Offline — %n change waiting</source>
        <translation>
            <numerusform>Нет связи — ждёт %n изменение</numerusform>
            <numerusform>Нет связи — ждут %n изменения</numerusform>
            <numerusform>Нет связи — ждут %n изменений</numerusform>
        </translation>
    </message>
    <message>
        <source>unreadable answer</source>
        <translation>непонятный ответ</translation>
    </message>
    <message>
        <source>Not synced: &quot;%1&quot; (%2)</source>
        <translation>Не синхронизирован: «%1» (%2)</translation>
    </message>
    <message>
        <source>the shared list is gone</source>
        <translation>общий список удалён</translation>
    </message>
    <message>
        <source>Sharing… %1 of %2</source>
        <translation>Открытие доступа… %1 из %2</translation>
    </message>
    <message>
        <source>Not sent:</source>
        <translation>Не отправлено:</translation>
    </message>
</context>
<context>
    <name>TrackingIndicator</name>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Stop tracking</source>
        <translation>Остановить слежение</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выйти</translation>
    </message>
</context>
</TS>
