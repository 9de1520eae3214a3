<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ru_RU">
<context>
    <name>ResStrings</name>
    <message>
        <source>N</source>
        <comment>65168</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Source file</source>
        <comment>65169</comment>
        <translation>Исходный файл</translation>
    </message>
    <message>
        <source>Encoded file</source>
        <comment>65170</comment>
        <translation>Закодированный файл</translation>
    </message>
    <message>
        <source>Status/Duration</source>
        <comment>65171</comment>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Encoded %s%%</source>
        <comment>65172</comment>
        <translation>Закодировано %s%%</translation>
    </message>
    <message>
        <source>Measured %s%%</source>
        <comment>65173</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>, elapsed </source>
        <comment>65174</comment>
        <translation>, прошло </translation>
    </message>
    <message>
        <source>, remaining </source>
        <comment>65175</comment>
        <translation>, осталось </translation>
    </message>
    <message>
        <source>Encode failed!</source>
        <comment>65176</comment>
        <translation>Ошибка кодирования!</translation>
    </message>
    <message>
        <source>Do continue encoding?</source>
        <comment>65177</comment>
        <translation>Продолжить кодирование?</translation>
    </message>
    <message>
        <source>Pause</source>
        <comment>65178</comment>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Done</source>
        <comment>65179</comment>
        <translation>Завершено</translation>
    </message>
    <message>
        <source>Continue</source>
        <comment>65180</comment>
        <translation>Продолжить</translation>
    </message>
    <message>
        <source>Encode canceled</source>
        <comment>65181</comment>
        <translation>Кодирование прервано</translation>
    </message>
    <message>
        <source>Do cancel encoding this movie?</source>
        <comment>65182</comment>
        <translation>Прервать кодирование этого файла?</translation>
    </message>
    <message>
        <source>All files|*.*|Файлы MP4|*.mp4</source>
        <comment>65183</comment>
        <translation>Все файлы|*.*|Файлы MP4|*.mp4</translation>
    </message>
    <message>
        <source>&lt;&lt; Back</source>
        <comment>65184</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Object {"_id": %s} not found! Remove reference?</source>
        <comment>65185</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Record "%s" can not be saved because it has been changed by another user</source>
        <comment>65186</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Record "</source>
        <comment>65187</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>" was changed! Save changes?</source>
        <comment>65188</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Warning</source>
        <comment>65189</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Error</source>
        <comment>65190</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Can't open directory </source>
        <comment>65191</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The database %s version %s is newer than the version %s supported by the program</source>
        <comment>65192</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Can't save the database to file "%s". Use the menu: "Save as".</source>
        <comment>65193</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Unable to convert a database %s from version %s to version %s</source>
        <comment>65194</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Will update the database %s. The old database is stored in a file %s</source>
        <comment>65195</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Connection Failed %s</source>
        <comment>65196</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Select directory</source>
        <comment>65197</comment>
        <translation>Выберите папку</translation>
    </message>
    <message>
        <source>Encoder</source>
        <comment>65198</comment>
        <translation>Кодировщик</translation>
    </message>
    <message>
        <source>Files and Directories</source>
        <comment>65199</comment>
        <translation>Файлы и папки</translation>
    </message>
    <message>
        <source>Not enough characters for value of "%s".</source>
        <comment>65200</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Too many characters for value of "%s".</source>
        <comment>65201</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Year</source>
        <comment>65202</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Month</source>
        <comment>65203</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Day</source>
        <comment>65204</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Second</source>
        <comment>65205</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Microsecond</source>
        <comment>65206</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Minute</source>
        <comment>65207</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Hour</source>
        <comment>65208</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Invalid value of %s.</source>
        <comment>65209</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Unsupported format for "%s".</source>
        <comment>65210</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Character "%s" at position %d is invalid.</source>
        <comment>65211</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>New folder</source>
        <comment>65212</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>New record</source>
        <comment>65213</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Select</source>
        <comment>65214</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Clear</source>
        <comment>65215</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Warning</source>
        <comment>65219</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Application Canceled!</source>
        <comment>65220</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>"%s" is not valid. %s Will use the previous valid value.</source>
        <comment>65227</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Error</source>
        <comment>65228</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Select date</source>
        <comment>65229</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Not enough digits for value of "%s".</source>
        <comment>65230</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Too many digits for value of "%s".</source>
        <comment>65231</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Output file would replace the source file</source>
        <comment>65232</comment>
        <translation>Выходной файл заменил бы исходный</translation>
    </message>
    <message>
        <source>The database %s can not be read: %s. The file is kept as it is and no changes will be saved to it.</source>
        <comment>65233</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Converts video files with ffmpeg, one after another, with the settings of Taviencoder.</source>
        <comment>65234</comment>
        <translation>Кодирует видеофайлы с помощью ffmpeg, один за другим, с параметрами Taviencoder.</translation>
    </message>
    <message>
        <source>Read the settings from FILE instead of the user's settings database.</source>
        <comment>65235</comment>
        <translation>Читать параметры из FILE вместо базы параметров пользователя.</translation>
    </message>
    <message>
        <source>Print each file's output path and ffmpeg command lines instead of running them.</source>
        <comment>65236</comment>
        <translation>Вывести для каждого файла путь результата и командные строки ffmpeg вместо их запуска.</translation>
    </message>
    <message>
        <source>The video files to convert, in this order.</source>
        <comment>65237</comment>
        <translation>Видеофайлы для кодирования, в этом порядке.</translation>
    </message>
    <message>
        <source>No files to convert.</source>
        <comment>65238</comment>
        <translation>Нет файлов для кодирования.</translation>
    </message>
    <message>
        <source>The settings file "%s" does not exist.</source>
        <comment>65239</comment>
        <translation>Файл параметров "%s" не существует.</translation>
    </message>
    <message>
        <source>%s. %s -&gt; %s</source>
        <comment>65240</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%s. %s: %s</source>
        <comment>65241</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Invalid date.</source>
        <comment>65242</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Invalid time.</source>
        <comment>65243</comment>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No one can answer here; the answer taken is %s.</source>
        <comment>65250</comment>
        <translation>Здесь некому ответить; принят ответ %s.</translation>
    </message>
    <message>
        <source>No one can choose here; nothing is chosen.</source>
        <comment>65251</comment>
        <translation>Здесь некому выбрать; ничего не выбрано.</translation>
    </message>
    <message>
        <source>Yes</source>
        <comment>65252</comment>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <comment>65253</comment>
        <translation>Нет</translation>
    </message>
    <message>
        <source>OK</source>
        <comment>65254</comment>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>65255</comment>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>The settings could not be saved to "%s": %s</source>
        <comment>65256</comment>
        <translation>Не удалось сохранить параметры в "%s": %s</translation>
    </message>
    <message>
        <source>File name is not valid UTF-8 text; the file is not converted</source>
        <comment>65270</comment>
        <translation>Имя файла не является допустимым текстом UTF-8; файл не кодируется</translation>
    </message>
    <message>
        <source>The output file is missing or incomplete: %s</source>
        <comment>65271</comment>
        <translation>Выходной файл отсутствует или неполон: %s</translation>
    </message>
    <message>
        <source>Encoding was interrupted earlier. These earlier output files have been restored:
%s</source>
        <comment>65272</comment>
        <translation>Кодирование было прервано ранее. Эти прежние выходные файлы восстановлены:
%s</translation>
    </message>
    <message>
        <source>Add folder</source>
        <comment>65280</comment>
        <translation>Добавить папку</translation>
    </message>
    <message>
        <source>Add record</source>
        <comment>65281</comment>
        <translation>Добавить запись</translation>
    </message>
    <message>
        <source>Rename</source>
        <comment>65282</comment>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>Delete</source>
        <comment>65283</comment>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Move up</source>
        <comment>65284</comment>
        <translation>Вверх</translation>
    </message>
    <message>
        <source>Move down</source>
        <comment>65285</comment>
        <translation>Вниз</translation>
    </message>
    <message>
        <source>Save</source>
        <comment>65286</comment>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Delete "%s"?</source>
        <comment>65287</comment>
        <translation>Удалить "%s"?</translation>
    </message>
    <message>
        <source>The tree can not be saved because it has been changed by another user</source>
        <comment>65288</comment>
        <translation>Дерево не может быть сохранено, так как его изменил другой пользователь</translation>
    </message>
    <message>
        <source>Identifier</source>
        <comment>65289</comment>
        <translation>Идентификатор</translation>
    </message>
    <message>
        <source>Name</source>
        <comment>65290</comment>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Read and write the settings in a MongoDB server instead of a settings file. HOST[:PORT][/DATABASE]: port 27017 and database "TaviEncoder" unless given; URI: a connection string mongodb://... with a user and password, TLS or a replica set (the manual page lists its options); @FILE: a file only its owner may read that holds either.</source>
        <comment>65300</comment>
        <translation>Читать и записывать параметры на сервере MongoDB вместо файла параметров. HOST[:PORT][/DATABASE]: порт 27017 и база данных "TaviEncoder", если они не указаны; URI: строка подключения mongodb://... с пользователем и паролем, TLS или набором реплик (её параметры перечислены на странице руководства); @FILE: файл, который может читать только его владелец, с одним из двух.</translation>
    </message>
    <message>
        <source>--settings and --mongodb exclude each other.</source>
        <comment>65301</comment>
        <translation>Параметры --settings и --mongodb исключают друг друга.</translation>
    </message>
    <message>
        <source>"%s" is not a MongoDB address: HOST[:PORT][/DATABASE].</source>
        <comment>65302</comment>
        <translation>"%s" не является адресом MongoDB: HOST[:PORT][/DATABASE].</translation>
    </message>
    <message>
        <source>Also converts the files named in FILE, one path per line ("-": standard input), after those given as arguments.</source>
        <comment>65303</comment>
        <translation>Также преобразовывать файлы, перечисленные в FILE, по одному пути в строке ("-": стандартный ввод), после файлов из аргументов.</translation>
    </message>
    <message>
        <source>The names in the --files-from list are separated by NUL characters, as find -print0 writes them.</source>
        <comment>65304</comment>
        <translation>Имена в списке --files-from разделены символами NUL, как их пишет find -print0.</translation>
    </message>
    <message>
        <source>Converts only this run's share of the list: the files whose position in it (from 0) divided by N leaves I. "auto" takes I and N from the Slurm job array task.</source>
        <comment>65305</comment>
        <translation>Преобразовывать только долю списка этого запуска: файлы, номер которых в списке (от 0) даёт при делении на N остаток I. "auto" берёт I и N из задачи массива заданий Slurm.</translation>
    </message>
    <message>
        <source>A file whose output exists and passes the output check is not converted again; it is reported as skipped.</source>
        <comment>65306</comment>
        <translation>Файл, результат которого уже есть и проходит проверку, не преобразуется снова; он отмечается как пропущенный.</translation>
    </message>
    <message>
        <source>Writes the outputs into DIR instead of the output folder of the settings, which are not changed.</source>
        <comment>65307</comment>
        <translation>Записывать результаты в DIR вместо выходной папки из параметров; параметры не меняются.</translation>
    </message>
    <message>
        <source>Each output keeps its source's folder below BASE (BASE/cam1/a.m2t into OUTPUT-FOLDER/cam1/a.mp4); a file outside BASE is not converted.</source>
        <comment>65308</comment>
        <translation>Каждый результат сохраняет папку своего исходного файла внутри BASE (BASE/cam1/a.m2t в ВЫХОДНАЯ-ПАПКА/cam1/a.mp4); файл вне BASE не преобразуется.</translation>
    </message>
    <message>
        <source>Appends one JSON line per file to FILE as the file ends: source, output, result, error, seconds, host, notes (what was kept in place of what was asked), Slurm job and task. In the name, %a stands for the array task id (the I of --shard outside an array), %j for the job id, %h for the host.</source>
        <comment>65309</comment>
        <translation>Дописывать в FILE по одной строке JSON на файл, когда он закончен: исходный файл, результат, итог, ошибка, секунды, узел, заметки (что оставлено вместо запрошенного), задание и задача Slurm. В имени %a означает номер задачи массива (вне массива — I из --shard), %j — номер задания, %h — имя узла.</translation>
    </message>
    <message>
        <source>Appends the whole ffmpeg output of every failed file to FILE, under the source's name (%a, %j, %h as for --report).</source>
        <comment>65310</comment>
        <translation>Дописывать в FILE весь вывод ffmpeg для каждого неудавшегося файла под именем исходного файла (%a, %j, %h — как для --report).</translation>
    </message>
    <message>
        <source>"%s" is not a share of the list: I/N with 0 &lt;= I &lt; N, or auto.</source>
        <comment>65311</comment>
        <translation>"%s" не является долей списка: I/N, где 0 &lt;= I &lt; N, или auto.</translation>
    </message>
    <message>
        <source>--shard auto works only in a Slurm job array task (SLURM_ARRAY_TASK_ID is not set).</source>
        <comment>65312</comment>
        <translation>--shard auto работает только в задаче массива заданий Slurm (SLURM_ARRAY_TASK_ID не задана).</translation>
    </message>
    <message>
        <source>--shard auto needs an array of evenly spaced task ids, as --array=MIN-MAX[:STEP] makes them.</source>
        <comment>65313</comment>
        <translation>--shard auto требует массива с равномерными номерами задач, как их задаёт --array=MIN-MAX[:STEP].</translation>
    </message>
    <message>
        <source>The file list "%s" can not be read: %s</source>
        <comment>65314</comment>
        <translation>Список файлов "%s" не удаётся прочитать: %s</translation>
    </message>
    <message>
        <source>--null goes with --files-from.</source>
        <comment>65315</comment>
        <translation>--null используется только с --files-from.</translation>
    </message>
    <message>
        <source>%s. %s -&gt; %s (already converted, skipped)</source>
        <comment>65316</comment>
        <translation>%s. %s -&gt; %s (уже преобразован, пропущен)</translation>
    </message>
    <message>
        <source>"%s" can not be written: %s</source>
        <comment>65317</comment>
        <translation>Не удаётся записать "%s": %s</translation>
    </message>
    <message>
        <source>Already converted</source>
        <comment>65318</comment>
        <translation>Уже преобразован</translation>
    </message>
    <message>
        <source>The source file is not inside %s</source>
        <comment>65319</comment>
        <translation>Исходный файл находится не внутри %s</translation>
    </message>
    <message>
        <source>&amp;Remove from queue</source>
        <comment>65320</comment>
        <translation>&amp;Убрать из очереди</translation>
    </message>
    <message>
        <source>&amp;Clear finished</source>
        <comment>65321</comment>
        <translation>Убрать &amp;готовые</translation>
    </message>
    <message>
        <source>Re&amp;try</source>
        <comment>65322</comment>
        <translation>&amp;Повторить</translation>
    </message>
    <message>
        <source>Move &amp;up</source>
        <comment>65323</comment>
        <translation>&amp;Выше</translation>
    </message>
    <message>
        <source>Move &amp;down</source>
        <comment>65324</comment>
        <translation>&amp;Ниже</translation>
    </message>
    <message>
        <source>Open output &amp;folder</source>
        <comment>65325</comment>
        <translation>Открыть папку &amp;результата</translation>
    </message>
    <message>
        <source>Copy &amp;source path</source>
        <comment>65326</comment>
        <translation>&amp;Копировать путь исходного файла</translation>
    </message>
    <message>
        <source>Show ffmpeg &amp;log</source>
        <comment>65327</comment>
        <translation>Показать &amp;журнал ffmpeg</translation>
    </message>
    <message>
        <source>ffmpeg output: %s</source>
        <comment>65328</comment>
        <translation>Вывод ffmpeg: %s</translation>
    </message>
    <message>
        <source>Converts N files at once (0: a quarter of the processor cores); 1 by default.</source>
        <comment>65329</comment>
        <translation>Преобразовывать N файлов одновременно (0: четверть ядер процессора); по умолчанию 1.</translation>
    </message>
    <message>
        <source>"%s" is not a number of files at once (0 or more).</source>
        <comment>65330</comment>
        <translation>"%s" не является числом одновременно преобразуемых файлов (0 или больше).</translation>
    </message>
    <message>
        <source>Files at &amp;once:</source>
        <comment>65331</comment>
        <translation>Файлов &amp;одновременно:</translation>
    </message>
    <message>
        <source>How many files are converted at the same time</source>
        <comment>65332</comment>
        <translation>Сколько файлов преобразуется одновременно</translation>
    </message>
    <message>
        <source>Pause every running conversion, or continue it</source>
        <comment>65333</comment>
        <translation>Приостановить все идущие преобразования или продолжить их</translation>
    </message>
    <message>
        <source>Cancel the conversion of the selected running file</source>
        <comment>65334</comment>
        <translation>Отменить преобразование выбранного идущего файла</translation>
    </message>
    <message>
        <source>%s of %s files, %s %%, %s left</source>
        <comment>65335</comment>
        <translation>%s из %s файлов, %s %%, осталось %s</translation>
    </message>
    <message>
        <source>%d files were not converted. Add them to the queue?</source>
        <comment>65345</comment>
        <translation>Не преобразовано файлов: %d. Добавить их в очередь?</translation>
    </message>
    <message>
        <source>The queue could not be saved: %s</source>
        <comment>65346</comment>
        <translation>Не удалось сохранить очередь: %s</translation>
    </message>
    <message>
        <source>unknown option %s</source>
        <comment>65347</comment>
        <translation>неизвестный параметр %s</translation>
    </message>
    <message>
        <source>the option %s does not take the value "%s"</source>
        <comment>65348</comment>
        <translation>параметр %s не принимает значение "%s"</translation>
    </message>
    <message>
        <source>"%s" is not a host with an optional port</source>
        <comment>65349</comment>
        <translation>"%s" не является узлом с необязательным портом</translation>
    </message>
    <message>
        <source>"%s" is not a database name</source>
        <comment>65350</comment>
        <translation>"%s" не является именем базы данных</translation>
    </message>
    <message>
        <source>a user, password or database holds a percent sign that is not followed by two hexadecimal digits</source>
        <comment>65351</comment>
        <translation>имя пользователя, пароль или имя базы данных содержит знак процента, за которым не следуют две шестнадцатеричные цифры</translation>
    </message>
    <message>
        <source>a password or an authentication mechanism is given without a user</source>
        <comment>65352</comment>
        <translation>пароль или способ проверки подлинности указан без пользователя</translation>
    </message>
    <message>
        <source>the user %s is given without a password</source>
        <comment>65353</comment>
        <translation>пользователь %s указан без пароля</translation>
    </message>
    <message>
        <source>the authentication mechanism %s is not supported (SCRAM-SHA-256, SCRAM-SHA-1)</source>
        <comment>65354</comment>
        <translation>способ проверки подлинности %s не поддерживается (SCRAM-SHA-256, SCRAM-SHA-1)</translation>
    </message>
    <message>
        <source>the server's authentication message does not follow SCRAM</source>
        <comment>65355</comment>
        <translation>сообщение сервера о проверке подлинности не следует SCRAM</translation>
    </message>
    <message>
        <source>the server asks for %s iterations of the key derivation (4096 to 1000000 are accepted)</source>
        <comment>65356</comment>
        <translation>сервер требует %s повторений вычисления ключа (допускается от 4096 до 1000000)</translation>
    </message>
    <message>
        <source>the server did not prove that it knows the password</source>
        <comment>65357</comment>
        <translation>сервер не доказал, что знает пароль</translation>
    </message>
    <message>
        <source>authentication of %s failed: %s</source>
        <comment>65358</comment>
        <translation>проверка подлинности %s не удалась: %s</translation>
    </message>
    <message>
        <source>the certificate file "%s" holds no certificate</source>
        <comment>65359</comment>
        <translation>файл сертификатов "%s" не содержит ни одного сертификата</translation>
    </message>
    <message>
        <source>the TLS connection to %s was refused: %s</source>
        <comment>65362</comment>
        <translation>TLS-соединение с %s отклонено: %s</translation>
    </message>
    <message>
        <source>no primary was found: %s</source>
        <comment>65363</comment>
        <translation>основной сервер не найден: %s</translation>
    </message>
    <message>
        <source>the server %s belongs to replica set "%s", not "%s"</source>
        <comment>65364</comment>
        <translation>сервер %s входит в набор реплик "%s", а не "%s"</translation>
    </message>
    <message>
        <source>the server %s is not the primary</source>
        <comment>65365</comment>
        <translation>сервер %s не является основным</translation>
    </message>
    <message>
        <source>"%s" is not a usable MongoDB connection string: %s.</source>
        <comment>65366</comment>
        <translation>"%s" не является пригодной строкой подключения MongoDB: %s.</translation>
    </message>
    <message>
        <source>Warning: a password on the command line can be seen by other users of this machine; give the connection string in TAVI_MONGODB_URI or in a file only you may read (@FILE) instead.</source>
        <comment>65367</comment>
        <translation>Внимание: пароль в командной строке виден другим пользователям этой машины; передайте строку подключения в TAVI_MONGODB_URI или в файле, который можете читать только вы (@FILE).</translation>
    </message>
    <message>
        <source>The connection string file "%s" is refused: it may be read by others than its owner (chmod 600).</source>
        <comment>65368</comment>
        <translation>Файл строки подключения "%s" отклонён: его могут читать не только владелец (chmod 600).</translation>
    </message>
    <message>
        <source>The connection string file "%s" cannot be read: %s.</source>
        <comment>65369</comment>
        <translation>Файл строки подключения "%s" не удаётся прочитать: %s.</translation>
    </message>
    <message>
        <source>Encoding finished</source>
        <comment>65360</comment>
        <translation>Кодирование завершено</translation>
    </message>
    <message>
        <source>Files done: %s, failed: %s</source>
        <comment>65361</comment>
        <translation>Готово файлов: %s, с ошибкой: %s</translation>
    </message>
    <message>
        <source>Information</source>
        <comment>65500</comment>
        <translation>Информация</translation>
    </message>
    <message>
        <source>No file manager opened the output folder:
%s</source>
        <comment>65501</comment>
        <translation>Ни один файловый менеджер не открыл папку для закодированных файлов:
%s</translation>
    </message>
    <message>
        <source>The tree is shown again as it is stored.</source>
        <comment>65440</comment>
        <translation>Дерево снова показано таким, каким оно сохранено.</translation>
    </message>
    <message>
        <source>Source size</source>
        <comment>65370</comment>
        <translation>Исходный размер</translation>
    </message>
    <message>
        <source>Presets</source>
        <comment>65371</comment>
        <translation>Предустановки</translation>
    </message>
    <message>
        <source>Save as preset</source>
        <comment>65372</comment>
        <translation>Сохранить как предустановку</translation>
    </message>
    <message>
        <source>Use</source>
        <comment>65373</comment>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Preset path (folders and name joined by "/"):</source>
        <comment>65374</comment>
        <translation>Путь предустановки (папки и имя через "/"):</translation>
    </message>
    <message>
        <source>A preset "%s" exists already</source>
        <comment>65375</comment>
        <translation>Предустановка "%s" уже существует</translation>
    </message>
    <message>
        <source>"%s" is no preset path: at most 32 folders and a name, none of them empty, "." or "..", and no tab, line feed or other control character</source>
        <comment>65376</comment>
        <translation>"%s" не является путём предустановки: не более 32 папок и имя, ни одно из них не пустое и не "." или "..", без табуляций, переводов строки и других управляющих символов</translation>
    </message>
    <message>
        <source>The preset "%s" could not be stored</source>
        <comment>65377</comment>
        <translation>Не удалось сохранить предустановку "%s"</translation>
    </message>
    <message>
        <source>No preset "%s"</source>
        <comment>65378</comment>
        <translation>Нет предустановки "%s"</translation>
    </message>
    <message>
        <source>"%s" names more than one preset; name it by its id (see --list-presets)</source>
        <comment>65379</comment>
        <translation>"%s" называет несколько предустановок; укажите её идентификатор (см. --list-presets)</translation>
    </message>
    <message>
        <source>The preset "%s" cannot be read</source>
        <comment>65380</comment>
        <translation>Невозможно прочитать предустановку "%s"</translation>
    </message>
    <message>
        <source>Convert with the preset PATH (its folders and name joined by "/", or its id) instead of the settings record.</source>
        <comment>65381</comment>
        <translation>Кодировать с предустановкой PATH (папки и имя через "/" или идентификатор) вместо записи параметров.</translation>
    </message>
    <message>
        <source>List the presets, one line each: its path, a tab and its id.</source>
        <comment>65382</comment>
        <translation>Вывести предустановки, по одной в строке: путь, табуляция, идентификатор.</translation>
    </message>
    <message>
        <source>Store the settings record as a new preset at PATH, making its folders; without files nothing is converted.</source>
        <comment>65383</comment>
        <translation>Сохранить запись параметров как новую предустановку PATH, создав папки; без файлов ничего не кодируется.</translation>
    </message>
    <message>
        <source>Preset</source>
        <comment>65384</comment>
        <translation>Предустановка</translation>
    </message>
    <message>
        <source>The preset that files added from now on are converted with; empty: the options</source>
        <comment>65385</comment>
        <translation>Предустановка для файлов, добавляемых с этого момента; пусто: параметры</translation>
    </message>
    <message>
        <source>Preset: %s</source>
        <comment>65386</comment>
        <translation>Предустановка: %s</translation>
    </message>
    <message>
        <source>The settings could not be written: the preset "%s" is not in use</source>
        <comment>65387</comment>
        <translation>Не удалось записать параметры: предустановка "%s" не применена</translation>
    </message>
    <message>
        <source>&amp;Presets</source>
        <comment>65388</comment>
        <translation>Пре&amp;дустановки</translation>
    </message>
    <message>
        <source>the member "%s" is not a JSON object</source>
        <comment>65400</comment>
        <translation>член "%s" не является объектом JSON</translation>
    </message>
    <message>
        <source>the record "%s" of "%s" is not a JSON object</source>
        <comment>65401</comment>
        <translation>запись "%s" в "%s" не является объектом JSON</translation>
    </message>
    <message>
        <source>The settings could not be read from %s: %s</source>
        <comment>65402</comment>
        <translation>Не удалось прочитать настройки из %s: %s</translation>
    </message>
    <message>
        <source>"%s" is a folder, not a settings file.</source>
        <comment>65403</comment>
        <translation>"%s" является папкой, а не файлом настроек.</translation>
    </message>
    <message>
        <source>"%s" is not a regular file and cannot be a settings file.</source>
        <comment>65404</comment>
        <translation>"%s" не является обычным файлом и не может быть файлом настроек.</translation>
    </message>
    <message>
        <source>Record "%s" could not be saved: %s</source>
        <comment>65405</comment>
        <translation>Не удалось сохранить запись "%s": %s</translation>
    </message>
    <message>
        <source>the record has no identifier</source>
        <comment>65406</comment>
        <translation>у записи нет идентификатора</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <comment>65407</comment>
        <translation>файл доступен только для чтения</translation>
    </message>
    <message>
        <source>another program is saving this file</source>
        <comment>65408</comment>
        <translation>этот файл сохраняет другая программа</translation>
    </message>
    <message>
        <source>the settings are open read-only</source>
        <comment>65409</comment>
        <translation>настройки открыты только для чтения</translation>
    </message>
    <message>
        <source>the claim file is not a plain file of yours: a link, a folder or another user's file is in its place</source>
        <comment>65410</comment>
        <translation>файл заявки не является обычным файлом текущего пользователя: на его месте ссылка, папка или файл другого пользователя</translation>
    </message>
    <message>
        <source>the claim file is larger than any claim this program writes</source>
        <comment>65411</comment>
        <translation>файл заявки больше любой заявки, которую пишет эта программа</translation>
    </message>
    <message>
        <source>the claim file is damaged or names a file this program did not set aside; nothing was moved. Remove it once no program converts this file</source>
        <comment>65412</comment>
        <translation>файл заявки повреждён или называет файл, который эта программа не откладывала; ничего не перемещено. Удалите его, когда ни одна программа не будет преобразовывать этот файл</translation>
    </message>
    <message>
        <source>The option --%s needs a preset path</source>
        <comment>65413</comment>
        <translation>Параметру --%s нужен путь предустановки</translation>
    </message>
    <message>
        <source>The presets could not be read from the settings</source>
        <comment>65414</comment>
        <translation>Не удалось прочитать предустановки из настроек</translation>
    </message>
    <message>
        <source>The presets could not be read from the settings, so the preset "%s" cannot be looked up</source>
        <comment>65415</comment>
        <translation>Не удалось прочитать предустановки из настроек, поэтому предустановку "%s" найти нельзя</translation>
    </message>
    <message>
        <source>--dry-run stores nothing, so it cannot be used with --save-preset</source>
        <comment>65416</comment>
        <translation>--dry-run ничего не сохраняет, поэтому его нельзя использовать с --save-preset</translation>
    </message>
    <message>
        <source>the record nests deeper than the %s levels a settings file can hold</source>
        <comment>65417</comment>
        <translation>запись вложена глубже, чем %s уровней, которые может хранить файл настроек</translation>
    </message>
    <message>
        <source>The ffmpeg program "%s" can not be started.</source>
        <comment>65460</comment>
        <translation>Не удаётся запустить программу ffmpeg "%s".</translation>
    </message>
    <message>
        <source>The video bit rate "%s" can not be used: it must be a whole number of kbit/s from 1 to %s.</source>
        <comment>65461</comment>
        <translation>Битрейт видео "%s" нельзя использовать: нужно целое число кбит/с от 1 до %s.</translation>
    </message>
    <message>
        <source>The resolution "%s" is no known frame size (NTSC, PAL, HD720, HD1080, 4K or WIDTHxHEIGHT).</source>
        <comment>65462</comment>
        <translation>Разрешение "%s" не является известным размером кадра (NTSC, PAL, HD720, HD1080, 4K или ШИРИНАxВЫСОТА).</translation>
    </message>
    <message>
        <source>The trim start "%s" is negative.</source>
        <comment>65463</comment>
        <translation>Начало обрезки "%s" отрицательно.</translation>
    </message>
    <message>
        <source>The trim length "%s" is not longer than 0.</source>
        <comment>65464</comment>
        <translation>Длительность обрезки "%s" не больше 0.</translation>
    </message>
    <message>
        <source>The trim start "%s" is beyond the end of the source, which lasts %s s.</source>
        <comment>65465</comment>
        <translation>Начало обрезки "%s" лежит за концом исходного файла, который длится %s с.</translation>
    </message>
    <message>
        <source>Nothing was converted:
%s</source>
        <comment>65466</comment>
        <translation>Ничего не преобразовано:
%s</translation>
    </message>
    <message>
        <source>Not started: it waits for %s, which failed</source>
        <comment>65467</comment>
        <translation>Не запущено: ожидаемое задание %s завершилось ошибкой</translation>
    </message>
    <message>
        <source>Not started: it waits for %s, which was cancelled</source>
        <comment>65468</comment>
        <translation>Не запущено: ожидаемое задание %s отменено</translation>
    </message>
    <message>
        <source>Not started: a job it waits for is not in the queue</source>
        <comment>65469</comment>
        <translation>Не запущено: ожидаемого задания нет в очереди</translation>
    </message>
    <message>
        <source>Line %s of the file list "%s" holds a NUL character; a list of NUL-separated names needs --null.</source>
        <comment>65425</comment>
        <translation>Строка %s списка файлов "%s" содержит символ NUL; для списка имён, разделённых NUL, нужен --null.</translation>
    </message>
    <message>
        <source>Line %s of the file list "%s" is longer than %s bytes.</source>
        <comment>65426</comment>
        <translation>Строка %s списка файлов "%s" длиннее %s байт.</translation>
    </message>
    <message>
        <source>The file list "%s" is larger than %s MiB.</source>
        <comment>65427</comment>
        <translation>Список файлов "%s" больше %s МиБ.</translation>
    </message>
    <message>
        <source>Write a new settings database with the default settings to FILE and end; a FILE that exists is refused.</source>
        <comment>65428</comment>
        <translation>Записать в FILE новую базу настроек с настройками по умолчанию и завершить работу; существующий FILE не принимается.</translation>
    </message>
    <message>
        <source>"%s" exists already; a new settings database is written only where there is no file.</source>
        <comment>65429</comment>
        <translation>"%s" уже существует; новая база настроек записывается только туда, где нет файла.</translation>
    </message>
    <message>
        <source>The settings database "%s" could not be written: %s</source>
        <comment>65430</comment>
        <translation>Не удалось записать базу настроек "%s": %s</translation>
    </message>
    <message>
        <source>--init-settings is a task of its own: it takes no files and none of --settings, --mongodb, --dry-run or the preset options.</source>
        <comment>65431</comment>
        <translation>--init-settings — отдельная задача: с ним не указываются ни файлы, ни --settings, --mongodb, --dry-run или параметры предустановок.</translation>
    </message>
    <message>
        <source>The source has no video stream</source>
        <comment>65432</comment>
        <translation>В исходном файле нет видеопотока</translation>
    </message>
    <message>
        <source>the run was interrupted and the file's reader takes nothing</source>
        <comment>65433</comment>
        <translation>работа прервана, а читающий файл ничего не принимает</translation>
    </message>
    <message>
        <source>the settings record could not be stored</source>
        <comment>65434</comment>
        <translation>не удалось сохранить запись настроек</translation>
    </message>
    <message>
        <source>Convert a file longer than twice SECONDS as parts of about SECONDS each, cut at its keyframes; with --shard, the programs share out the parts, and the one that ends the last part joins them.</source>
        <comment>65441</comment>
        <translation>Преобразовывать файл длиннее удвоенных SECONDS частями примерно по SECONDS, разрезая по его ключевым кадрам; с --shard программы делят между собой части, и та, что заканчивает последнюю часть, соединяет их.</translation>
    </message>
    <message>
        <source>"%s" is not a number of seconds (more than 0) for --split.</source>
        <comment>65442</comment>
        <translation>«%s» — не число секунд (больше 0) для --split.</translation>
    </message>
    <message>
        <source>%s: parts done, join left to another program</source>
        <comment>65443</comment>
        <translation>%s: части готовы, соединение оставлено другой программе</translation>
    </message>
    <message>
        <source>part %s does not hold the frames of its range, also when converted once more</source>
        <comment>65444</comment>
        <translation>часть %s не содержит кадров своего отрезка, и после повторного преобразования тоже</translation>
    </message>
    <message>
        <source>part %s: %s</source>
        <comment>65445</comment>
        <translation>часть %s: %s</translation>
    </message>
    <message>
        <source>The parts could not be joined: %s</source>
        <comment>65446</comment>
        <translation>Не удалось соединить части: %s</translation>
    </message>
    <message>
        <source>The joined output has %s frames, the source %s</source>
        <comment>65447</comment>
        <translation>В соединённом файле %s кадров, в исходном %s</translation>
    </message>
    <message>
        <source>The folder of parts %s cannot be used</source>
        <comment>65448</comment>
        <translation>Папку частей %s нельзя использовать</translation>
    </message>
    <message>
        <source>being converted by another program</source>
        <comment>65520</comment>
        <translation>преобразуется другой программой</translation>
    </message>
    <message>
        <source>would overwrite the output of %s</source>
        <comment>65521</comment>
        <translation>перезаписал бы выходной файл для %s</translation>
    </message>
    <message>
        <source>The output file cannot be claimed for this program (%s): %s</source>
        <comment>65522</comment>
        <translation>Выходной файл не удаётся занять для этой программы (%s): %s</translation>
    </message>
    <message>
        <source>The earlier output cannot be kept safe, so the file is not converted: %s cannot be written: %s</source>
        <comment>65523</comment>
        <translation>Прежний выходной файл нельзя защитить, поэтому файл не кодируется: не удаётся записать %s: %s</translation>
    </message>
    <message>
        <source>The earlier output file %s could not be moved back from %s. It will be put back at the next start.</source>
        <comment>65524</comment>
        <translation>Прежний выходной файл %s не удалось вернуть из %s. Он будет восстановлен при следующем запуске.</translation>
    </message>
    <message>
        <source>The quality of the output could not be measured: %s</source>
        <comment>65257</comment>
        <translation>Не удалось измерить качество выходного файла: %s</translation>
    </message>
    <message>
        <source>The quality measurement of the output was stopped.</source>
        <comment>65258</comment>
        <translation>Измерение качества выходного файла остановлено.</translation>
    </message>
    <message>
        <source>no frame of the output could be compared with its source</source>
        <comment>65259</comment>
        <translation>ни один кадр выходного файла не удалось сравнить с исходным</translation>
    </message>
    <message>
        <source>SSIM %s below %s, lowest at %s</source>
        <comment>65260</comment>
        <translation>SSIM %s ниже %s, наименьшее в %s</translation>
    </message>
    <message>
        <source>The quality check &quot;%s&quot; is none of off, sampled and full.</source>
        <comment>65261</comment>
        <translation>Проверка качества «%s» не является ни одним из вариантов: выкл., выборочно, полностью.</translation>
    </message>
    <message>
        <source>The SSIM floor &quot;%s&quot; is no number from 0 to 1.</source>
        <comment>65262</comment>
        <translation>Нижняя граница SSIM «%s» не является числом от 0 до 1.</translation>
    </message>
    <message>
        <source>Compare every finished output with its source for this run: off, sampled (short stretches, together a tenth of it) or full (every frame).</source>
        <comment>65263</comment>
        <translation>Сравнивать каждый готовый файл с исходным в этом запуске: off (нет), sampled (короткие отрезки, вместе десятая часть) или full (каждый кадр).</translation>
    </message>
    <message>
        <source>Fail an output whose average SSIM against its source is below X (0 to 1), for this run; without --quality-check every frame is compared.</source>
        <comment>65264</comment>
        <translation>Считать неудачным файл, чей средний SSIM относительно исходного ниже X (от 0 до 1), в этом запуске; без --quality-check сравнивается каждый кадр.</translation>
    </message>
    <message>
        <source>The target SSIM &quot;%s&quot; is no number from 0 to below 1.</source>
        <comment>65265</comment>
        <translation>Целевой SSIM «%s» не является числом от 0 до значения меньше 1.</translation>
    </message>
    <message>
        <source>Convert every file at the lowest bit rate whose SSIM against its source reaches X (0 to below 1), for this run: short samples are encoded first to find the quality value, and a file that falls short is converted once more.</source>
        <comment>65266</comment>
        <translation>Кодировать каждый файл с наименьшим битрейтом, при котором SSIM относительно исходного достигает X (от 0 до значения меньше 1), в этом запуске: сначала кодируются короткие фрагменты, чтобы найти значение качества, а файл, не достигший цели, кодируется ещё раз.</translation>
    </message>
    <message>
        <source>A target SSIM needs an encoder with a constant quality; %s has none.</source>
        <comment>65267</comment>
        <translation>Для целевого SSIM нужен кодировщик с постоянным качеством; у %s его нет.</translation>
    </message>
    <message>
        <source>Searching for the quality value (%s)</source>
        <comment>65268</comment>
        <translation>Поиск значения качества (%s)</translation>
    </message>
    <message>
        <source>Duration %s (expected %s), %s frames, %s bytes, %s kbit/s</source>
        <comment>65269</comment>
        <translation>Длительность %s (ожидалось %s), кадров: %s, байт: %s, %s кбит/с</translation>
    </message>
    <message>
        <source>SSIM %s on average, lowest %s at %s; PSNR %s dB</source>
        <comment>65273</comment>
        <translation>SSIM в среднем %s, наименьший %s в %s; PSNR %s дБ</translation>
    </message>
    <message>
        <source>Quality value %s, predicted SSIM %s</source>
        <comment>65274</comment>
        <translation>Значение качества %s, предсказанный SSIM %s</translation>
    </message>
    <message>
        <source>The setting %s has no choice named "%s".</source>
        <comment>65483</comment>
        <translation>У параметра %s нет варианта «%s».</translation>
    </message>
    <message>
        <source>%s cannot be stored in %s.</source>
        <comment>65484</comment>
        <translation>%s нельзя записать в %s.</translation>
    </message>
    <message>
        <source>%s cannot be used with %s.</source>
        <comment>65485</comment>
        <translation>%s нельзя использовать вместе с %s.</translation>
    </message>
    <message>
        <source>The additional filters "%s" set the video encoder: choose it under Video codec instead.</source>
        <comment>65486</comment>
        <translation>Дополнительные фильтры «%s» задают кодировщик видео: выберите его в поле «Видеокодек».</translation>
    </message>
    <message>
        <source>The source is HDR video (%s): %s would lose it. Choose HEVC 10-bit or AV1.</source>
        <comment>65487</comment>
        <translation>Источник — видео HDR (%s): %s его потеряет. Выберите HEVC 10 бит или AV1.</translation>
    </message>
    <message>
        <source>No audio track in %s: the first track is kept.</source>
        <comment>65488</comment>
        <translation>Нет звуковой дорожки на языках %s: оставлена первая дорожка.</translation>
    </message>
    <message>
        <source>The device %s for %s cannot be used: %s</source>
        <comment>65489</comment>
        <translation>Устройство %s для %s недоступно: %s</translation>
    </message>
    <message>
        <source>available</source>
        <comment>65490</comment>
        <translation>доступен</translation>
    </message>
    <message>
        <source>this ffmpeg has no %s</source>
        <comment>65491</comment>
        <translation>в этом ffmpeg нет %s</translation>
    </message>
    <message>
        <source>no device %s</source>
        <comment>65492</comment>
        <translation>нет устройства %s</translation>
    </message>
    <message>
        <source>Convert with this video encoder for this run (%s); the settings stay as they are.</source>
        <comment>65493</comment>
        <translation>Кодировать этим кодировщиком видео в этом запуске (%s); параметры не меняются.</translation>
    </message>
    <message>
        <source>Write this container for this run (%s).</source>
        <comment>65494</comment>
        <translation>Записывать этот контейнер в этом запуске (%s).</translation>
    </message>
    <message>
        <source>Convert the audio with this codec for this run (%s).</source>
        <comment>65495</comment>
        <translation>Кодировать звук этим кодеком в этом запуске (%s).</translation>
    </message>
    <message>
        <source>The audio bit rate in kbit/s for this run.</source>
        <comment>65496</comment>
        <translation>Битовая скорость звука в кбит/с в этом запуске.</translation>
    </message>
    <message>
        <source>The audio tracks kept for this run: first, all, or languages such as rus,eng in that order.</source>
        <comment>65497</comment>
        <translation>Звуковые дорожки в этом запуске: first (первая), all (все) или языки, например rus,eng, в этом порядке.</translation>
    </message>
    <message>
        <source>The subtitles for this run: none or copy.</source>
        <comment>65498</comment>
        <translation>Субтитры в этом запуске: none (нет) или copy (копировать).</translation>
    </message>
    <message>
        <source>Convert at this constant quality of the chosen encoder for this run (0 is best).</source>
        <comment>65499</comment>
        <translation>Кодировать с этим постоянным качеством выбранного кодировщика в этом запуске (0 — лучшее).</translation>
    </message>
    <message>
        <source>List the video encoders, each with whether it can be used here, and exit.</source>
        <comment>65502</comment>
        <translation>Показать кодировщики видео и доступен ли каждый здесь, и выйти.</translation>
    </message>
    <message>
        <source>%s: "%s" is none of %s.</source>
        <comment>65503</comment>
        <translation>%s: «%s» не входит в %s.</translation>
    </message>
    <message>
        <source>Codecs and tracks</source>
        <comment>65504</comment>
        <translation>Кодеки и дорожки</translation>
    </message>
    <message>
        <source>The audio bit rate %s is not a whole number from %s to %s kbit/s.</source>
        <comment>65505</comment>
        <translation>Битовая скорость звука %s — не целое число от %s до %s кбит/с.</translation>
    </message>
    <message>
        <source>Rotation and flip</source>
        <comment>65506</comment>
        <translation>Поворот и отражение</translation>
    </message>
    <message>
        <source>Normalize audio</source>
        <comment>65507</comment>
        <translation>Нормализация звука</translation>
    </message>
    <message>
        <source>Watch the folder DIR until interrupted, converting each file that arrives or changes once it has settled (may be given more than once; with --keep-folders its sub-folders too).</source>
        <comment>65511</comment>
        <translation>Следить за папкой DIR до прерывания и преобразовывать каждый появившийся или изменённый файл, когда он перестанет меняться (можно указать несколько раз; с --keep-folders — и её подпапки).</translation>
    </message>
    <message>
        <source>With --watch: take only files whose names match one of PATTERNS (shell patterns separated by commas, in any case); by default the types the Open dialog offers (%s).</source>
        <comment>65512</comment>
        <translation>С --watch: брать только файлы, имена которых подходят под один из шаблонов PATTERNS (шаблоны оболочки через запятую, без учёта регистра); по умолчанию — типы, которые предлагает окно открытия (%s).</translation>
    </message>
    <message>
        <source>With --watch: take a file once its size and modification time have stayed the same for SECONDS and no program has it open for writing (default 30).</source>
        <comment>65513</comment>
        <translation>С --watch: брать файл, когда его размер и время изменения не менялись SECONDS секунд и ни одна программа не держит его открытым для записи (по умолчанию 30).</translation>
    </message>
    <message>
        <source>With --watch: look through the watched folders every SECONDS besides the system's change notification, which misses changes made by other machines (default 60).</source>
        <comment>65514</comment>
        <translation>С --watch: просматривать папки каждые SECONDS секунд в дополнение к уведомлениям системы, которые пропускают изменения с других машин (по умолчанию 60).</translation>
    </message>
    <message>
        <source>Give each output its source's modification time.</source>
        <comment>65515</comment>
        <translation>Давать каждому выходному файлу время изменения его исходного файла.</translation>
    </message>
    <message>
        <source>Read more options from FILE, one a line: the option, then its value after a space; empty lines and lines starting with # are left out.</source>
        <comment>65516</comment>
        <translation>Читать дополнительные параметры из файла FILE, по одному в строке: параметр, затем через пробел его значение; пустые строки и строки, начинающиеся с #, пропускаются.</translation>
    </message>
    <message>
        <source>"%s" is not a number of seconds (0 or more) for --%s.</source>
        <comment>65517</comment>
        <translation>«%s» — не число секунд (0 или больше) для --%s.</translation>
    </message>
    <message>
        <source>The folder to watch "%s" does not exist.</source>
        <comment>65518</comment>
        <translation>Папка для слежения «%s» не существует.</translation>
    </message>
    <message>
        <source>The options file "%s" can not be read: %s</source>
        <comment>65519</comment>
        <translation>Не удаётся прочитать файл параметров «%s»: %s</translation>
    </message>
    <message>
        <source>Line %s of the options file "%s" is not an option: %s</source>
        <comment>65525</comment>
        <translation>Строка %s файла параметров «%s» — не параметр: %s</translation>
    </message>
    <message>
        <source>%s is not tried again until it changes.</source>
        <comment>65526</comment>
        <translation>%s не будет обработан снова, пока не изменится.</translation>
    </message>
    <message>
        <source>Watching %s for %s.</source>
        <comment>65527</comment>
        <translation>Слежение за %s, файлы %s.</translation>
    </message>
    <message>
        <source>--match names no pattern.</source>
        <comment>65528</comment>
        <translation>В --match не указано ни одного шаблона.</translation>
    </message>
    <message>
        <source>--watch does not go with --dry-run.</source>
        <comment>65529</comment>
        <translation>--watch нельзя сочетать с --dry-run.</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <comment>65530</comment>
        <translation>не обычный файл</translation>
    </message>
    <message>
        <source>The written file cannot be checked: ffmpeg's library %s could not be loaded.</source>
        <comment>65418</comment>
        <translation>Записанный файл нельзя проверить: не удалось загрузить библиотеку ffmpeg %s.</translation>
    </message>
</context>
<context>
    <name>TFormEncoder</name>
    <message>
        <source>Encoder</source>
        <translation>Кодировщик</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Cancel encoding</source>
        <translation>Прервать</translation>
    </message>
</context>
<context>
    <name>TEncoderSettingsPage</name>
    <message>
        <source>Video sources directory</source>
        <translation>Папка с исходными файлами</translation>
    </message>
    <message>
        <source>Output directory</source>
        <translation>Папка для закодированных файлов</translation>
    </message>
    <message>
        <source>Video format</source>
        <translation>Формат видео</translation>
    </message>
    <message>
        <source>Video resolution and bitrate</source>
        <translation>Разрешение видео и битовая скорость</translation>
    </message>
    <message>
        <source>kbps</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Aspect ratio</source>
        <translation>Соотношение сторон</translation>
    </message>
    <message>
        <source>Video technology</source>
        <translation>Технология видео</translation>
    </message>
    <message>
        <source>Rotation and flip</source>
        <translation>Поворот и отражение</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Запрещено</translation>
    </message>
    <message>
        <source>90 CounterCLockwise and Vertical Flip</source>
        <translation>90 против часовой стрелки и отражение по вертикали</translation>
    </message>
    <message>
        <source>90 Clockwise</source>
        <translation>90 по часовой стрелке</translation>
    </message>
    <message>
        <source>90 CounterClockwise</source>
        <translation>90 против часовой стрелки</translation>
    </message>
    <message>
        <source>90 Clockwise and Vertical Flip</source>
        <translation>90 по часовой и отражение по вертикали</translation>
    </message>
    <message>
        <source>180</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Trim</source>
        <translation>Укоротить</translation>
    </message>
    <message>
        <source>Start (format 1:01.234)</source>
        <translation>Начало (формат 1:01.234)</translation>
    </message>
    <message>
        <source>Duration (format 1:01.234)</source>
        <translation>Длительность (формат 1:01.234)</translation>
    </message>
    <message>
        <source>Additional filters, see ffmpeg docs</source>
        <translation>Дополнительные фильтры, см документацию ffmpeg</translation>
    </message>
    <message>
        <source>Keep source file extention in output filename</source>
        <translation>Сохранить раcширение исходного файла в имени закодированного файла</translation>
    </message>
    <message>
        <source>Show encoder log</source>
        <translation>Показывать процесс кодирования</translation>
    </message>
    <message>
        <source>Normalize audio</source>
        <translation>Нормализовать аудио</translation>
    </message>
    <message>
        <source>Constant bit rate</source>
        <translation>Постоянный битрейт</translation>
    </message>
    <message>
        <source>Constant quality</source>
        <translation>Постоянное качество</translation>
    </message>
    <message>
        <source>Video codec</source>
        <translation>Видеокодек</translation>
    </message>
    <message>
        <source>Container</source>
        <translation>Контейнер</translation>
    </message>
    <message>
        <source>Audio codec and bitrate</source>
        <translation>Аудиокодек и битовая скорость</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Стерео</translation>
    </message>
    <message>
        <source>Channels of the source</source>
        <translation>Каналы источника</translation>
    </message>
    <message>
        <source>Audio tracks</source>
        <translation>Звуковые дорожки</translation>
    </message>
    <message>
        <source>first, all, or languages in order (rus,eng)</source>
        <translation>first, all или языки по порядку (rus,eng)</translation>
    </message>
    <message>
        <source>Subtitles</source>
        <translation>Субтитры</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>jobs at once per device</source>
        <translation>заданий одновременно на устройство</translation>
    </message>
    <message>
        <source>Audio channels</source>
        <translation>Звуковые каналы</translation>
    </message>
    <message>
        <source>Hardware encoders</source>
        <translation>Аппаратные кодировщики</translation>
    </message>
</context>
<context>
    <name>TFormOptions</name>
    <message>
        <source>Options</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Save as preset</source>
        <translation>Сохранить как предустановку</translation>
    </message>
</context>
</TS>