#pragma once
// The program's command ids: menu items, accelerators, tool-bar buttons, tab-bar and page
// commands, and the WM_COMMAND ids the units send one another. The values are those of the
// menu resources, which the layout description and stored settings also name, so they never
// change. The comment beside an id is its menu text where it has one.

// Session and system (系统服务)
#define ID_USER_LOGON 32772          // 用户登录服务器; the logon dialog, or the note that the user is logged on
#define ID_USER_LOGOUT 33120         // 用户登出服务器
#define ID_SHOW_ENGINE 33501         // 显示行情数据引擎; the data engine's connection window
#define ID_ENGINE_CONNECT 33500      // connect the data engine (also the connect timer)
#define ID_SYSTEM_SETTINGS 33109     // 系统设置
#define ID_AFTERHOURS_DOWNLOAD 33110 // 盘后数据下载
#define ID_USER_INFO 33112           // 用户信息
#define ID_CHANGE_PASSWORD 33271     // 修改密码
#define ID_MIN_TO_TRAY 33530         // 最小化到系统托盘
#define ID_APP_EXIT_MENU 33119       // 退出
#define ID_APP_EXIT_TOOLBAR 32773
#define ID_DISTRIBUTION 33587        // the subscribers' distribution programme
#define ID_AUTO_EXCHANGE_NOTE 33538  // the note on automatic trading
#define ID_RETURN_TO_PREV_PAGE 33545 // as the Esc key
#define ID_HOME_PAGE 33470           // 首页
#define ID_SPEEDTEST_RESTART 33531   // the speed test's button

// Tools, trading and help (工具, 委托, 帮助)
#define ID_SYSTOOL_EXPLORER 33114     // 资源管理器; the three system tools are one range
#define ID_SYSTOOL_CALCULATOR 33115   // 计算器
#define ID_SYSTOOL_NOTEPAD 33116      // 记事本
#define ID_SHOW_DRAWTOOLS 33247       // 显示绘图工具; shows or hides the drawing-tools bar
#define ID_RUN_TRADE_PROGRAM 33147    // 运行委托程序
#define ID_SET_TRADE_PROGRAM 33148    // 设置委托程序
#define ID_HELP_BOOK 32867            // 帮助说明书
#define ID_KEY_LIST 33508             // 快捷键一览
#define ID_HELP_FAQ 33117             // 常见问题; local page cjwt.html
#define ID_PRODUCT_SITE 33547         // 产品官网
#define ID_SERVICE_MAILBOX 33145      // 服务信箱
#define ID_HELP_ABOUT 33144           // 关于...; runs ID_APP_ABOUT
#define ID_APP_ABOUT 57664            // the framework's about command (0xE140): the about box
#define ID_SERVICE_HOTLINE 32885      // the frame's hotline message
#define ID_SERVICE_HOTLINE_MENU 33146 // the same message from the menu commands
#define ID_WEB_SITE 32869             // 32869, 32887 and 32934 all open the maker's home page
#define ID_WEB_SITE_2 32887
#define ID_WEB_SITE_3 32934
#define ID_PAGE_ONLINE_DELIVERY 33596 // does nothing
#define ID_PAGE_VIP_FEATURES 33597    // hxgn.html
#define ID_PAGE_PRODUCT_SERIES 33598
#define ID_PAGE_PRICES 33599        // wmjg.html
#define ID_PAGE_BETTER_LIFE 33600   // does nothing
#define ID_PAGE_SELF_PURCHASE 33601 // zzgm.html
#define ID_PAGE_ONLINE_SALES 33604  // qq.html
#define ID_PAGE_QUESTIONS 33606     // nwwd.html

// Index pages (基本分析 > 大盘分析)
#define ID_INDEX_SH180 33174        // 上证180指数
#define ID_INDEX_SH_COMPOSITE 33175 // 上证走势, 000001
#define ID_INDEX_SH_A 33182         // 上证A股指数
#define ID_INDEX_SH_B 33287         // 上证B股指数
#define ID_INDEX_SH_FUNDS 33177     // 上证基金指数
#define ID_INDEX_SZ_COMPOSITE 33181 // 深证综指, 399106
#define ID_INDEX_SZ_COMPONENT 33180 // 深证走势, 399001
#define ID_INDEX_SZ_A 33190         // 深证A股指数
#define ID_INDEX_SZ_B 33289         // 深证B股指数
#define ID_INDEX_SZ_FUNDS 33183     // 深证基金指数

// Category quotes (板块报价)
#define ID_QUOTES_SH_A 33127        // 上证A股
#define ID_QUOTES_SH_B 33128        // 上证B股
#define ID_QUOTES_SZ_A 33129        // 深证A股
#define ID_QUOTES_SZ_B 33130        // 深证B股
#define ID_QUOTES_SME 33131         // 中小企业板
#define ID_QUOTES_CHINEXT 33506     // 创业板
#define ID_QUOTES_SH_WARRANTS 33133 // 上证权证
#define ID_QUOTES_SZ_WARRANTS 33152 // 深证权证
#define ID_QUOTES_SH_BONDS 33134    // 上证债券; the bond pair is one range
#define ID_QUOTES_SZ_BONDS 33135    // 深证债券
#define ID_EDIT_FAVORITES 33249     // 设置自选股
#define ID_MORE_BOARDS 33505        // 查看更多板块...

// One security (个股分析)
#define ID_STOCK_INTRADAY 33185     // 分时走势图
#define ID_STOCK_KLINE 33186        // 技术分析图
#define ID_STOCK_TICKS 33187        // 成交明细
#define ID_STOCK_PRICE_VOLUME 33188 // 分价成交表
#define ID_STOCK_F10 33189          // F10基本资料

// Analysis periods and ex-rights (分析周期, 除权处理)
#define ID_PERIOD_MIN5 32827    // 5分钟
#define ID_PERIOD_MIN15 32828   // 15分钟
#define ID_PERIOD_MIN30 32829   // 30分钟
#define ID_PERIOD_MIN60 32830   // 60分钟
#define ID_PERIOD_MIN120 32851  // 120分钟
#define ID_PERIOD_DAY 32831     // 日线
#define ID_PERIOD_WEEK 32832    // 周线
#define ID_PERIOD_MONTH 32833   // 月线
#define ID_PERIOD_QUARTER 32834 // 季线
#define ID_PERIOD_YEAR 32835    // 年线
#define ID_EXRIGHTS_NONE 32843  // 不复权
#define ID_EXRIGHTS_UP 32927    // 上复权
#define ID_EXRIGHTS_DOWN 32844  // 下复权

// Kavor signals and overlays of the K-line unit
#define ID_BAND_SIGNALS 33121      // 波段密码; with ID_SHORT_SIGNALS one range
#define ID_SHORT_SIGNALS 33122     // 短线密码
#define ID_LIFE_LINE 33123         // Kavor生命线
#define ID_NEXTDAY_HINT 32930      // 加载Kavor明日提示; the overlays' next-day hint flag
#define ID_LOAD_NEXTDAY_HINT 33125 // 加载Kavor明日提示 of the main menu
#define ID_CHIP_RADAR 33311        // 筹码雷达
#define ID_FUND_FLOW 33419         // 即时资金流分析
#define ID_ENERGY 33584            // 能量分析
#define ID_BREAKOUT 33614          // 向上突破信号

// Several stocks at once (多股同列)
#define ID_MULTI_2X1 33478 // 2 x 1
#define ID_MULTI_1X2 33479 // 1 x 2
#define ID_MULTI_2X2 32901 // 2 x 2
#define ID_MULTI_3X2 33480 // 3 x 2
#define ID_MULTI_2X3 33481 // 2 x 3
#define ID_MULTI_3X3 32902 // 3 x 3
#define ID_MULTI_4X3 33482 // 4 x 3
#define ID_MULTI_3X4 33483 // 3 x 4
#define ID_MULTI_4X4 33484 // 4 x 4

// Rankings (统计排行): one row of six categories per table; the amplitude of the
// Shanghai bonds sits at the end (33233) and 33224 belongs to no menu item
#define ID_RANK_RISE_SH_A 33191 // 涨幅排行
#define ID_RANK_RISE_SH_B 33192
#define ID_RANK_RISE_SZ_A 33193
#define ID_RANK_RISE_SZ_B 33194
#define ID_RANK_RISE_SH_BONDS 33195
#define ID_RANK_RISE_SZ_BONDS 33196
#define ID_RANK_FALL_SH_A 33197 // 跌幅排行
#define ID_RANK_FALL_SH_B 33198
#define ID_RANK_FALL_SZ_A 33199
#define ID_RANK_FALL_SZ_B 33200
#define ID_RANK_FALL_SH_BONDS 33201
#define ID_RANK_FALL_SZ_BONDS 33202
#define ID_RANK_AMPLITUDE_SH_A 33203 // 振幅排行
#define ID_RANK_AMPLITUDE_SH_B 33204
#define ID_RANK_AMPLITUDE_SZ_A 33205
#define ID_RANK_AMPLITUDE_SZ_B 33206
#define ID_RANK_AMPLITUDE_SZ_BONDS 33207
#define ID_RANK_VOLUME_SH_A 33208 // 成交量排行
#define ID_RANK_VOLUME_SH_B 33209
#define ID_RANK_VOLUME_SZ_A 33210
#define ID_RANK_VOLUME_SZ_B 33211
#define ID_RANK_VOLUME_SH_BONDS 33212
#define ID_RANK_VOLUME_SZ_BONDS 33213
#define ID_RANK_AMOUNT_SH_A 33214 // 成交金额排行
#define ID_RANK_AMOUNT_SH_B 33215
#define ID_RANK_AMOUNT_SZ_A 33216
#define ID_RANK_AMOUNT_SZ_B 33217
#define ID_RANK_AMOUNT_SH_BONDS 33218
#define ID_RANK_AMOUNT_SZ_BONDS 33219
#define ID_RANK_TURNOVER_SH_A 33220 // 换手率排行
#define ID_RANK_TURNOVER_SH_B 33221
#define ID_RANK_TURNOVER_SZ_A 33222
#define ID_RANK_TURNOVER_SZ_B 33223
#define ID_RANK_UNUSED 33224 // inside the range, in no menu
#define ID_RANK_TURNOVER_SH_BONDS 33225
#define ID_RANK_TURNOVER_SZ_BONDS 33226
#define ID_RANK_PE_SH_A 33227 // 市盈率排行
#define ID_RANK_PE_SH_B 33228
#define ID_RANK_PE_SZ_A 33229
#define ID_RANK_PE_SZ_B 33230
#define ID_RANK_PE_SH_BONDS 33231
#define ID_RANK_PE_SZ_BONDS 33232
#define ID_RANK_AMPLITUDE_SH_BONDS 33233

// Composite rankings (综合排名)
#define ID_COMPOSITE_RANK_SH_A 33234
#define ID_COMPOSITE_RANK_SH_B 33235
#define ID_COMPOSITE_RANK_SZ_A 33236
#define ID_COMPOSITE_RANK_SZ_B 33237
#define ID_COMPOSITE_RANK_SH_BONDS 33238
#define ID_COMPOSITE_RANK_SZ_BONDS 33239
#define ID_COMPOSITE_RANK_SH_FUNDS 33240
#define ID_COMPOSITE_RANK_SZ_FUNDS 33241
#define ID_COMPOSITE_RANK_SME 33242
#define ID_COMPOSITE_RANK_CHINEXT 33243

// Monitoring, pools and announcements (Kavor监测, Kavor数据, 公告)
#define ID_KAVOR_PANORAMA 33278     // Kavor全景监测
#define ID_B_POINTS_TODAY 33524     // 今日出现B点
#define ID_S_POINTS_TODAY 33525     // 今日出现S点
#define ID_B_POINTS_YESTERDAY 33526 // 昨日出现B点
#define ID_S_POINTS_YESTERDAY 33527 // 昨日出现S点
#define ID_FAVORITES_BS_ALERT 33297 // 自选股B/S监测预警
#define ID_FUND_ALERT 33582         // 查看机构资金预警
#define ID_MAIN_FORCE_WATCH 33513   // 主力监测
#define ID_POOL_MAIN_FORCE 33516    // 主力股票池
#define ID_POOL_SHORT_TERM 33517    // 短线股票池
#define ID_POOL_BAND_RED 33550      // 波段红区股票
#define ID_POOL_SHORT_RED 33551     // 短线红区股票
#define ID_POOL_STRONG 33608        // 强势股
#define ID_BS_SCREENING 33519       // KavorB/S选股
#define ID_SH_ANNOUNCEMENTS 33502   // 上交所公告
#define ID_SZ_ANNOUNCEMENTS 33504   // 深交所公告

// Drawing tools of the K-line chart (the drawing-tools bar)
#define ID_TOOL_POINTER 32774            // 请选定 请选定
#define ID_TOOL_TREND_LINE 32775         // 画趋势线 画趋势线
#define ID_TOOL_HORIZONTAL_LINE 32776    // 画水平线 画水平线
#define ID_TOOL_GANN_FAN 32777           // 画江恩角度线 画江恩角度线
#define ID_TOOL_FIBONACCI 32778          // 画菲波那契周期线 画菲波那契周期线
#define ID_TOOL_SUPPORT_RESISTANCE 32779 // 画支撑阻力线 画支撑阻力线
#define ID_TOOL_SPEED_RESISTANCE 32780   // 画阻力速度线 画阻力速度线
#define ID_TOOL_ARC 32781                // 画圆弧线 画圆弧线
#define ID_TOOL_UP_ARROW 32782           // 向上箭头 向上箭头
#define ID_TOOL_DOWN_ARROW 32783         // 向下箭头 向下箭头
#define ID_TOOL_TEXT 32784               // 画文字 画文字
#define ID_TOOL_DELETEALL 32785          // 删除所有图形 删除所有图形

// The K-line pane's context menu and the K-line unit
#define ID_EDIT_PARAMS 26 // 设置"%s"参数
#define ID_DELETE_INDICATOR 27
#define ID_LAYOUT_1 32836     // panes shown: 1画面 to 7画面
#define ID_LAYOUT_2 32837     // 2画面
#define ID_LAYOUT_3 32838     // 3画面
#define ID_LAYOUT_4 32839     // 4画面
#define ID_LAYOUT_5 32840     // 5画面
#define ID_LAYOUT_6 32841     // 6画面
#define ID_LAYOUT_7 32842     // 7画面
#define ID_STYLE_CANDLE 32845 // 蜡烛线
#define ID_STYLE_OHLC 32846   // 美国线
#define ID_STYLE_CLOSE 32847  // 收盘线
#define ID_STYLE_3 33265      // main-chart styles 3 and 4: in no menu
#define ID_STYLE_4 33267
#define ID_AXIS_NORMAL 32852  // 普通坐标
#define ID_AXIS_LOG 32853     // 对数坐标
#define ID_AXIS_PERCENT 33320 // 百分比坐标
#define ID_NOP_1 32854        // the pane takes 32854 and 32861 and does nothing
#define ID_NOP_2 32861
#define ID_SAVE_GROUP 32856   // 保存指标组
#define ID_MANAGE_GROUP 32857 // 管理指标组
#define ID_ADD_FAVORITE 32860 // 加入自选股
#define ID_QUOTE_PAGE 32863   // 实时行情 F5
#define ID_TRACK_MOUSE 32953
#define ID_SIGNALS_OFF 33269
#define ID_PANE_LIFE_LINE 33051  // 主图显示Kavor生命线
#define ID_PANE_CHIP_RADAR 33498 // 筹码雷达
#define ID_PANE_FUND_FLOW 33499  // 即时资金流分析
#define ID_PANE_ENERGY 33585     // 能量分析
#define ID_PANE_BREAKOUT 33615   // 向上突破信号
#define ID_DRAW_TOOLS 33491      // the pane's 绘图工具: runs ID_SHOW_DRAWTOOLS
#define ID_STAT_RANGE 33492      // 区间统计: the visible range
#define ID_COMPANY_INFO 33495    // 个股资料 F10
#define ID_VOLUME_ROW 33510      // 显示成交量
#define ID_REFRESH_DATA 33273    // 刷新数据 F11
#define ID_ALL_INDICATORS 32959  // 所有技术指标...
#define ID_INDICATOR_ARBR 33454  // ARBR
#define ID_INDICATOR_BIAS 33455  // BIAS
#define ID_INDICATOR_CCI 33456   // CCI
#define ID_INDICATOR_CR 33457    // CR
#define ID_INDICATOR_DMI 33458   // DMI
#define ID_INDICATOR_KD 33459    // KD
#define ID_INDICATOR_KDJ 33460   // KDJ
#define ID_INDICATOR_MACD 33461  // MACD
#define ID_INDICATOR_OBV 33462   // OBV
#define ID_INDICATOR_PSY 33463   // PSY
#define ID_INDICATOR_RSI 33464   // RSI
#define ID_INDICATOR_WR 33465    // WR
#define ID_INDICATOR_DMA 33466   // DMA
#define ID_INDICATOR_BOLL 33467  // BOLL
#define ID_TRADESYS_BIAS 33568   // BIAS乖离率交易系统; the built-in trading systems
#define ID_TRADESYS_BOLL 33569   // BOLLIN布林带交易系统
#define ID_TRADESYS_CCI 33570    // CCI交易系统
#define ID_TRADESYS_DMI 33571    // DMI趋向交易系统
#define ID_TRADESYS_KD 33572     // KD随机指标交易系统
#define ID_TRADESYS_KDJ 33573    // KDJ交易系统
#define ID_TRADESYS_MA 33574     // MA均线交易系统
#define ID_TRADESYS_MACD 33575   // MACD交易系统
#define ID_TRADESYS_MTM 33576    // MTM动力指标交易系统
#define ID_TRADESYS_PSY 33577    // PSY心理线交易系统
#define ID_TRADESYS_ROC 33578    // ROC变动速率交易系统
#define ID_TRADESYS_RSI 33579    // RSI相对强弱交易系统
#define ID_TRADESYS_VR 33580     // VR容量交易系统
#define ID_ZOOM_SELECTION 32955  // 区域放大
#define ID_RANGE_STATS 32956     // 区域统计: the selected range
#define ID_SELECTION_DETAIL 33536

// The intraday chart's context menu
#define ID_RT_BOARD 32903   // 选择所在板块
#define ID_RT_OVERLAY 32912 // 叠加大盘指数
#define ID_RT_RATIO 32913   // 显示量比指标
#define ID_RT_FORCE 32925   // 显示买卖强弱
#define ID_RT_HISTORY 32918 // 历史走势 F5
#define ID_RT_F10 32919     // 个股资料
#define ID_RT_F1 32922      // 成交明细 F1
#define ID_RT_F2 32923      // 分价成交 F2

// The quote list's menus
#define ID_LIST_OPENANALYSIS 32945 // 进入个股分析
#define ID_LIST_ADDFAVORITE 32946  // 加入自选股
#define ID_LIST_PAGEUP 32947       // 上一页
#define ID_LIST_PAGEDOWN 32948     // 下一页
#define ID_LIST_MULTISTOCK 32949   // 多股同列
#define ID_LIST_SELECTBOARD 32950
#define ID_LIST_REMOVEFAVORITE 33037 // 从自选股中删除
#define ID_LIST_NOTHING 33284
#define ID_LIST_SH_INDEXES 33017  // 上证指数; the fixed lists of the stock bar's drop-downs
#define ID_LIST_SH_A 33018        // 上证A股
#define ID_LIST_SH_B 33019        // 上证B股
#define ID_LIST_SH_FUNDS 33020    // 上证基金
#define ID_LIST_SH_WARRANTS 33044 // 上证权证
#define ID_LIST_SH_BONDS 33021    // 上证债券
#define ID_LIST_SH_N 33023
#define ID_LIST_SH_ST 33022         // 上证ST股
#define ID_LIST_SH_ALL 33024        // 上证全部股票
#define ID_LIST_SZ_INDEXES 33010    // 深证指数
#define ID_LIST_SZ_A 33011          // 深证A股
#define ID_LIST_SZ_B 33012          // 深证B股
#define ID_LIST_SZ_FUNDS 33013      // 深证基金
#define ID_LIST_SZ_WARRANTS 33045   // 深证权证
#define ID_LIST_WARRANT_BOARD 33029 // in no menu resource
#define ID_LIST_SZ_BONDS 33014      // 深证债券
#define ID_LIST_SZ_ST 33015         // 深证ST股
#define ID_LIST_SZ_ALL 33016        // 深证全部股票
#define ID_LIST_SZ_SME 33030        // 深证中小企业板
#define ID_LIST_REGION_BOARDS 33026
#define ID_LIST_INDUSTRY_BOARDS 33027
#define ID_LIST_CONCEPT_BOARDS 33025

// Ranges
#define ID_FIRST_DRAWTOOL ID_TOOL_POINTER
#define ID_LAST_DRAWTOOL ID_TOOL_DELETEALL
#define ID_INDICATOR_FIRST ID_INDICATOR_ARBR
#define ID_INDICATOR_LAST ID_INDICATOR_BOLL
#define ID_TRADESYS_FIRST ID_TRADESYS_BIAS
#define ID_TRADESYS_LAST ID_TRADESYS_VR
#define ID_RANK_FIRST ID_RANK_RISE_SH_A
#define ID_RANK_LAST ID_RANK_AMPLITUDE_SH_BONDS
#define ID_COMPOSITE_RANK_FIRST ID_COMPOSITE_RANK_SH_A
#define ID_COMPOSITE_RANK_LAST ID_COMPOSITE_RANK_CHINEXT

// Favourite folders: the folder's command is ID_FAVORITE_FIRST + folder id, at most 21 folders;
// the K-line pane takes the wider range up to ID_PANE_FAVORITE_LAST.
#define ID_FAVORITE_FIRST 3001
#define ID_FAVORITE_LAST 3021
#define ID_PANE_FAVORITE_LAST 3100
// The quote list's board and folder menus: ID_LIST_BOARD_FIRST + board id, ID_LIST_FOLDER_FIRST + folder id.
#define ID_LIST_BOARD_FIRST 28000
#define ID_LIST_BOARD_LAST 29000
#define ID_LIST_FOLDER_FIRST 29001
#define ID_LIST_FOLDER_LAST 29010
